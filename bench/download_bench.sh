#!/bin/sh
# Download benchmark: one 1 GiB file over loopback, fetched by TNet.BaixarHTTP
# and by the curl command line from the same local server, three rounds each.
# Prints both throughputs (median), their ratio and the kit's peak memory for
# a 1 MiB and the 1 GiB download (flat memory: the two peaks are about equal).
#   bench/download_bench.sh            (BUILD_DIR defaults to build-bench, a Release build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-3}"
SIZE_MIB="${SIZE_MIB:-1024}"

command -v curl >/dev/null || { echo "download_bench: curl is not installed" >&2; exit 1; }
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target orvek_download_bench >/dev/null
tool="$BUILD_DIR/bench/orvek_download_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-download-bench-XXXXXX")"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/srv" "$work/out"
export ORVEK_ROOT="$work/root"

head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$work/srv/big.bin"
head -c $((1024 * 1024)) /dev/urandom > "$work/srv/small.bin"

"$tool" serve "$work/srv" > "$work/server.out" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^PORT //p' "$work/server.out")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "download_bench: the server did not start" >&2; exit 1; }
base="http://127.0.0.1:$port"

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

small="$("$tool" get "$base/small.bin" "$work/out/small.bin")"
peak_small="$(field "$small" peak_kib)"

: > "$work/kit.times"; : > "$work/curl.times"; peak_big=0
for round in $(seq 1 "$ROUNDS"); do
  curl -s -o "$work/out/curl.bin" -w '%{time_total}\n' "$base/big.bin" >> "$work/curl.times"
  rm -f "$work/out/curl.bin"
  kit="$("$tool" get "$base/big.bin" "$work/out/kit.bin")"
  field "$kit" seconds >> "$work/kit.times"
  p="$(field "$kit" peak_kib)"; [ "$p" -gt "$peak_big" ] && peak_big="$p"
  if [ "$round" = 1 ]; then
    cmp -s "$work/out/kit.bin" "$work/srv/big.bin" || { echo "download_bench: the kit's copy differs" >&2; exit 1; }
  fi
  rm -f "$work/out/kit.bin"
done

median() { sort -n "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
kit_s="$(median "$work/kit.times")"
curl_s="$(median "$work/curl.times")"
awk -v size="$SIZE_MIB" -v k="$kit_s" -v c="$curl_s" -v ps="$peak_small" -v pb="$peak_big" -v r="$ROUNDS" 'BEGIN {
  printf "file: %d MiB over loopback, %d rounds, median\n", size, r
  printf "kit  TNet.BaixarHTTP: %.3f s  %.0f MiB/s\n", k, size / k
  printf "curl command line:    %.3f s  %.0f MiB/s\n", c, size / c
  printf "throughput ratio kit/curl: %.3f (target >= 0.95)\n", c / k
  printf "kit peak memory: %.1f MiB for 1 MiB, %.1f MiB for %d MiB\n", ps / 1024, pb / 1024, size
}'
