#!/bin/sh
# Download benchmark: one 1 GiB file over loopback, fetched by TNet.BaixarHTTP
# and by the curl command line from the same local server, in alternating
# rounds. Prints both throughputs (median and best), their ratios, the CPU
# seconds and peak resident set of both clients (GNU time, medians), and the
# kit's peak for a 1 MiB download (flat memory: about its peak for 1 GiB).
#   bench/download_bench.sh
# Settings: BUILD_DIR (build-bench, a Release build), ROUNDS (5), SIZE_MIB (1024),
# OUT_DIR (where the copies are written; a temporary folder beside the source;
# /dev/shm takes the disk out of the figures).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-5}"
SIZE_MIB="${SIZE_MIB:-1024}"

for t in curl /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "download_bench: $t is not installed" >&2; exit 1; }
done
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target orvek_download_bench orvek_bench_file_server >/dev/null
tool="$BUILD_DIR/bench/orvek_download_bench"
server="$BUILD_DIR/bench/orvek_bench_file_server"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-download-bench-XXXXXX")"
server_pid=""
out=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  if [ -n "$out" ]; then rm -rf "$out"; fi
}
trap cleanup EXIT INT TERM
mkdir -p "$work/srv"
out="${OUT_DIR:-$work}/orvek-bench-out-$$"
mkdir -p "$out"
export ORVEK_ROOT="$work/root"

head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$work/srv/big.bin"
head -c $((1024 * 1024)) /dev/urandom > "$work/srv/small.bin"

. ./bench/serve_files.sh
serve_files "$server" "$work/srv" "$work"

# CPU seconds (user + system, a figure that a busy machine disturbs far less
# than the wall-clock one) and peak resident KiB of each client run.
timed() {
  cpu_file="$1"; shift
  /usr/bin/time -f '%U %S %M' -a -o "$cpu_file" "$@"
}

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

small="$("$tool" get "$base/small.bin" "$out/small.bin")"
peak_small="$(field "$small" peak_kib)"

: > "$work/kit.times"; : > "$work/curl.times"; 
for round in $(seq 1 "$ROUNDS"); do
  run_curl() {
    timed "$work/curl.cpu" curl -s -o "$out/curl.bin" -w '%{time_total}\n' "$base/big.bin" >> "$work/curl.times"
    rm -f "$out/curl.bin"
  }
  # Alternate who goes first, so a change of machine load hits both alike.
  if [ $((round % 2)) = 1 ]; then run_curl; fi
  kit="$(timed "$work/kit.cpu" "$tool" get "$base/big.bin" "$out/kit.bin")"
  field "$kit" seconds >> "$work/kit.times"
  if [ "$round" = 1 ]; then
    cmp -s "$out/kit.bin" "$work/srv/big.bin" || { echo "download_bench: the kit's copy differs" >&2; exit 1; }
  fi
  rm -f "$out/kit.bin"
  if [ $((round % 2)) = 0 ]; then run_curl; fi
done

median() { sort -n "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
best() { sort -n "$1" | head -n 1; }
cpu_median() {
  awk '{print $1 + $2}' "$1" > "$1.sum"
  median "$1.sum"
}
rss_median() {
  awk '{print $3}' "$1" > "$1.rss"
  median "$1.rss"
}
kit_cpu="$(cpu_median "$work/kit.cpu")"; curl_cpu="$(cpu_median "$work/curl.cpu")"
kit_rss="$(rss_median "$work/kit.cpu")"; curl_rss="$(rss_median "$work/curl.cpu")"
kit_s="$(median "$work/kit.times")"; kit_b="$(best "$work/kit.times")"
curl_s="$(median "$work/curl.times")"; curl_b="$(best "$work/curl.times")"
awk -v size="$SIZE_MIB" -v k="$kit_s" -v c="$curl_s" -v kb="$kit_b" -v cb="$curl_b" \
    -v kc="$kit_cpu" -v cc="$curl_cpu" -v ps="$peak_small" -v kr="$kit_rss" -v cr="$curl_rss" -v r="$ROUNDS" -v o="$out" 'BEGIN {
  printf "file: %d MiB over loopback into %s, %d rounds\n", size, o, r
  printf "kit  TNet.BaixarHTTP: median %.3f s %5.0f MiB/s, best %.3f s %5.0f MiB/s\n", k, size / k, kb, size / kb
  printf "curl command line:    median %.3f s %5.0f MiB/s, best %.3f s %5.0f MiB/s\n", c, size / c, cb, size / cb
  printf "throughput ratio kit/curl: median %.3f, best %.3f (target >= 0.95)\n", c / k, cb / kb
  printf "CPU seconds (user+system), median: kit %.3f, curl %.3f, ratio kit/curl %.3f\n", kc, cc, kc / (cc > 0 ? cc : 0.001)
  printf "peak RSS, median: kit %.1f MiB, curl %.1f MiB, kit - curl %.1f MiB; kit for 1 MiB: %.1f MiB\n",
    kr / 1024, cr / 1024, (kr - cr) / 1024, ps / 1024
}'
