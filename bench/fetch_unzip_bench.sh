#!/bin/sh
# Download-then-unpack benchmark: a 1 GiB package (a ZIP of random bytes, so
# the archive is as large as its contents) served over loopback by the kit's
# test file server is fetched by TNet.BaixarHTTP and unpacked by
# DesCompactarAll, end to end, against curl -o followed by bsdtar -x. Every
# round alternates who goes first; each step writes into a fresh folder on the
# same disk (sync between rounds, not timed). Prints the median and spread
# (min-max) of wall time, CPU time (user+system) and peak RSS of each pair and
# the load average.
#   bench/fetch_unzip_bench.sh   (BUILD_DIR=build-bench ROUNDS=7 SIZE_MIB=1024)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-7}"
SIZE_MIB="${SIZE_MIB:-1024}"

for tool in zip curl bsdtar /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "fetch_unzip_bench: $tool is not installed" >&2; exit 1; }
done
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target orvek_download_bench orvek_bench_file_server orvek_bench_unzip >/dev/null
fetch="$(pwd)/$BUILD_DIR/bench/orvek_download_bench"
server="$(pwd)/$BUILD_DIR/bench/orvek_bench_file_server"
unpack="$(pwd)/$BUILD_DIR/bench/orvek_bench_unzip"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-fetch-unzip-bench-XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
export ORVEK_ROOT="$work/root"
mkdir -p "$work/srv" "$work/src" "$ORVEK_ROOT"

head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$work/src/pacote.dat"
(cd "$work/src" && zip -q "$work/srv/pacote.zip" pacote.dat)
rm -rf "$work/src"

. ./bench/serve_files.sh
serve_files "$server" "$work/srv" "$work"
url="$base/pacote.zip"

# run <label>: one timed download and unpack; appends "wall cpu kib" to $work/<label>.runs
run() {
  rm -rf "$work/out"; mkdir -p "$work/out/x"; sync
  case "$1" in
    kit) /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" sh -c \
           '"$1" get "$2" "$3/pacote.zip" >/dev/null && "$4" extract "$3/pacote.zip" "$3/x" >/dev/null' \
           sh "$fetch" "$url" "$work/out" "$unpack" ;;
    reference) /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" sh -c \
           'curl -s -o "$2/pacote.zip" "$1" && bsdtar -x -f "$2/pacote.zip" -C "$2/x"' sh "$url" "$work/out" ;;
  esac
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >> "$work/$1.runs"
}
. ./bench/spread.sh

loads="$(cut -d' ' -f1 /proc/loadavg)"
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then order="kit reference"; else order="reference kit"; fi
  for who in $order; do run "$who"; done
  loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
done

echo "package: $(du -m "$work/srv/pacote.zip" | cut -f1) MiB over loopback, rounds $ROUNDS; load average (1 min) per round: $loads"
printf '%-34s %18s %18s %20s\n' pair "wall s med(min-max)" "cpu s med(min-max)" "RSS MiB med(min-max)"
for who in kit reference; do
  f="$work/$who.runs"
  set -- $(spread "$f" 1) $(spread "$f" 2) $(spread "$f" 3)
  label="kit (BaixarHTTP+DesCompactarAll)"; [ "$who" = reference ] && label="curl -o + bsdtar -x"
  awk -v n="$label" -v w1="$1" -v w2="$2" -v w3="$3" -v c1="$4" -v c2="$5" -v c3="$6" -v r1="$7" -v r2="$8" -v r3="$9" 'BEGIN {
    printf "%-34s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f) %6.1f (%5.1f-%5.1f)\n", n, w1, w2, w3, c1, c2, c3, r1 / 1024, r2 / 1024, r3 / 1024 }'
done
k="$(spread "$work/kit.runs" 1)"; r="$(spread "$work/reference.runs" 1)"
kc="$(spread "$work/kit.runs" 2)"; rc="$(spread "$work/reference.runs" 2)"
awk -v k="${k%% *}" -v r="${r%% *}" -v kc="${kc%% *}" -v rc="${rc%% *}" 'BEGIN {
  printf "kit/reference: wall %.2f, cpu %.2f\n", k / r, kc / rc }'
