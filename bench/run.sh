#!/bin/sh
# Runs the benchmark scripts of this folder (every *_bench.sh, or those named:
# bench/run.sh atualizacao_bench.sh unzip_bench.sh) one after another and
# writes what each prints, with the date, the machine and the load average
# around it, into its block of bench/README.md (between the lines
# "<!-- begin <script> -->" and "<!-- end <script> -->"), so the figures there
# are those of one run of the scripts. A script that fails leaves its block
# as it was.
set -eu
cd "$(dirname "$0")"
[ $# -gt 0 ] || set -- *_bench.sh
status=0
for script in "$@"; do
  [ -f "$script" ] || { echo "run.sh: no $script" >&2; status=1; continue; }
  echo "== $script" >&2
  out="$(mktemp)"
  before="$(cut -d' ' -f1-3 /proc/loadavg)"
  started="$(date -u '+%Y-%m-%d %H:%M UTC')"
  if sh "./$script" > "$out"; then
    after="$(cut -d' ' -f1-3 /proc/loadavg)"
    block="$(mktemp)"
    {
      echo "<!-- begin $script -->"
      echo '```'
      echo "$script, $started; $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1);"
      echo "load average (1, 5, 15 min) before: $before, after: $after"
      cat "$out"
      echo '```'
      echo "<!-- end $script -->"
    } > "$block"
    cat "$block"
    if grep -q "^<!-- begin $script -->\$" README.md; then
      awk -v s="$script" -v f="$block" '
        $0 == "<!-- begin " s " -->" { while ((getline l < f) > 0) print l; skip = 1; next }
        $0 == "<!-- end " s " -->" { skip = 0; next }
        !skip { print }' README.md > README.md.new && mv README.md.new README.md
    else
      { echo; cat "$block"; } >> README.md
    fi
    rm -f "$block"
  else
    echo "run.sh: $script failed" >&2
    status=1
  fi
  rm -f "$out"
done
exit $status
