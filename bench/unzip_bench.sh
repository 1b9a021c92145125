#!/bin/sh
# Unzip benchmark: two archives made by the zip command line (20000 small files
# in 1000 folders; one 1 GiB file), each unpacked three times by the kit's
# DesCompactarAll (orvek_bench_unzip extract) and three times by unzip, into a
# fresh folder on the same disk. Prints the median times, throughputs, the
# speed ratio kit/unzip and the kit's peak memory (/usr/bin/time -v) for a
# 1 MiB, the many-files and the 1 GiB archive ("flat": about equal).
#   bench/unzip_bench.sh            (BUILD_DIR defaults to build-bench, a Release build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-3}"
SIZE_MIB="${SIZE_MIB:-1024}"
FILES="${FILES:-20000}"

for tool in zip unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "unzip_bench: $tool is not installed" >&2; exit 1; }
done
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target orvek_bench_unzip >/dev/null
kit="$(pwd)/$BUILD_DIR/bench/orvek_bench_unzip"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-unzip-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
export ORVEK_ROOT="$work/root"
mkdir -p "$work/src/many" "$work/src/big" "$work/src/tiny" "$ORVEK_ROOT"

echo "unzip_bench: making the archives in $work"
"$kit" gen-tree "$work/src/many" "$FILES"
"$kit" gen-text "$work/src/big/grande.dat" "$((SIZE_MIB * 1024 * 1024))"
"$kit" gen-text "$work/src/tiny/pequeno.dat" $((1024 * 1024))
for name in many big tiny; do
  (cd "$work/src/$name" && zip -q -r "$work/$name.zip" .)
done

# run <label> <command...>: one timed run; appends "seconds kib" to $work/<label>.runs
run() {
  label="$1"; shift
  rm -rf "$work/out"; mkdir -p "$work/out"; sync
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  elapsed="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
  kib="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  echo "$elapsed $kib" >> "$work/$label.runs"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { awk 'BEGIN { m = 0 } $2 > m { m = $2 } END { printf "%.1f", m / 1024 }' "$1"; }
bytes() { du -sb --apparent-size "$work/src/$1" | cut -f1; }

run kit-tiny "$kit" extract "$work/tiny.zip" "$work/out"
for name in many big; do
  for round in $(seq 1 "$ROUNDS"); do
    run "kit-$name" "$kit" extract "$work/$name.zip" "$work/out"
    if [ "$round" = 1 ]; then
      mv "$work/out" "$work/kit-out"
    fi
    run "unzip-$name" unzip -q -o "$work/$name.zip" -d "$work/out"
    if [ "$round" = 1 ]; then
      diff -r "$work/kit-out" "$work/out" >/dev/null || { echo "unzip_bench: the kit's $name output differs" >&2; exit 1; }
      rm -rf "$work/kit-out"
    fi
  done
done

echo
printf '%-8s %10s %10s %10s %12s %12s %8s %12s\n' archive data_MiB kit_s unzip_s kit_MiB/s unzip_MiB/s ratio kit_peak_MiB
for name in many big; do
  size="$(bytes "$name")"
  k="$(median "$work/kit-$name.runs")"; u="$(median "$work/unzip-$name.runs")"
  awk -v n="$name" -v b="$size" -v k="$k" -v u="$u" -v p="$(peak "$work/kit-$name.runs")" 'BEGIN {
    mib = b / 1048576; printf "%-8s %10.1f %10.2f %12.2f %12.1f %12.1f %8.2f %12s\n", n, mib, k, u, mib / k, mib / u, u / k, p }'
done
echo "kit peak memory: 1 MiB archive $(peak "$work/kit-tiny.runs") MiB, many files $(peak "$work/kit-many.runs") MiB, 1 GiB entry $(peak "$work/kit-big.runs") MiB"
echo "archives: many.zip $(du -m "$work/many.zip" | cut -f1) MiB, big.zip $(du -m "$work/big.zip" | cut -f1) MiB (zip -6)"
