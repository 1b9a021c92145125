#!/bin/sh
# Unzip benchmark: the kit's DesCompactarAll (orvek_bench_unzip extract) against
# bsdtar -x (libarchive) and unzip -q -o, on archives made by the zip command
# line (-6): 20000 small text files in 1000 folders, one 64 MiB and one 1 GiB
# file of text that deflates about 3:1 and of random bytes (deflated: zip -6
# still deflates what does not shrink), and one 1 GiB file of random bytes
# truly stored (zip -0, method 0). Every round runs the
# three tools in a rotated order, each into a fresh folder on the same disk
# (sync between runs, not timed). Prints, per archive and tool, the median and
# the spread (min-max) of wall time, CPU time (user+system) and peak RSS (GNU
# time), the ratios kit/bsdtar, and the load average. The first outputs are
# compared with diff -r.
#   bench/unzip_bench.sh   (BUILD_DIR=build-bench ROUNDS=7 SIZE_MIB=1024 FILES=20000 KIT=<binary>
#                           ARCHIVES="many text64 rand64 text rand stored")
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-7}"
SIZE_MIB="${SIZE_MIB:-1024}"
FILES="${FILES:-20000}"
ARCHIVES="${ARCHIVES:-many text64 rand64 text rand stored}"

for tool in zip unzip bsdtar /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "unzip_bench: $tool is not installed" >&2; exit 1; }
done
if [ -z "${KIT:-}" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target orvek_bench_unzip >/dev/null
  KIT="$(pwd)/$BUILD_DIR/bench/orvek_bench_unzip"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-unzip-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
export ORVEK_ROOT="$work/root"
mkdir -p "$ORVEK_ROOT"

echo "unzip_bench: making the archives in $work"
for name in $ARCHIVES; do
  mkdir -p "$work/src/$name"
  case "$name" in
    many) "$KIT" gen-tree "$work/src/many" "$FILES" ;;
    text64) "$KIT" gen-text "$work/src/$name/texto.dat" $((64 * 1024 * 1024)) ;;
    rand64) head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/src/$name/aleatorio.dat" ;;
    text) "$KIT" gen-text "$work/src/$name/texto.dat" $((SIZE_MIB * 1024 * 1024)) ;;
    rand|stored) head -c $((SIZE_MIB * 1024 * 1024)) /dev/urandom > "$work/src/$name/aleatorio.dat" ;;
  esac
  level=-6; [ "$name" = stored ] && level=-0
  (cd "$work/src/$name" && zip -q "$level" -r "$work/$name.zip" .)
  rm -rf "$work/src/$name"
done

# run <archive> <tool>: one timed run; appends "wall cpu kib" to $work/<archive>-<tool>.runs
run() {
  rm -rf "$work/out"; mkdir -p "$work/out"; sync
  case "$2" in
    kit) set -- "$1" "$2" "$KIT" extract "$work/$1.zip" "$work/out" ;;
    bsdtar) set -- "$1" "$2" bsdtar -x -f "$work/$1.zip" -C "$work/out" ;;
    unzip) set -- "$1" "$2" unzip -q -o "$work/$1.zip" -d "$work/out" ;;
  esac
  archive="$1"; tool="$2"; shift 2
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >> "$work/$archive-$tool.runs"
}
. ./bench/spread.sh

loads="$(cut -d' ' -f1 /proc/loadavg)"
for round in $(seq 1 "$ROUNDS"); do
  case $((round % 3)) in
    1) order="kit bsdtar unzip" ;;
    2) order="bsdtar unzip kit" ;;
    0) order="unzip kit bsdtar" ;;
  esac
  for name in $ARCHIVES; do
    for tool in $order; do
      run "$name" "$tool"
      if [ "$round" = 1 ]; then
        if [ "$tool" = bsdtar ] && [ -d "$work/kit-out" ]; then
          diff -r "$work/kit-out" "$work/out" >/dev/null || { echo "unzip_bench: the kit's $name output differs" >&2; exit 1; }
          rm -rf "$work/kit-out"
        elif [ "$tool" = kit ]; then
          rm -rf "$work/kit-out"; mv "$work/out" "$work/kit-out"
        fi
      fi
    done
    rm -rf "$work/kit-out"
  done
  loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
done

echo
echo "rounds $ROUNDS; load average (1 min) before and after each round: $loads"
printf '%-7s %-7s %7s %18s %18s %20s\n' archive tool zip_MiB "wall s med(min-max)" "cpu s med(min-max)" "RSS MiB med(min-max)"
for name in $ARCHIVES; do
  zmib="$(du -m "$work/$name.zip" | cut -f1)"
  for tool in kit bsdtar unzip; do
    f="$work/$name-$tool.runs"
    set -- $(spread "$f" 1) $(spread "$f" 2) $(spread "$f" 3)
    awk -v n="$name" -v t="$tool" -v z="$zmib" -v w1="$1" -v w2="$2" -v w3="$3" -v c1="$4" -v c2="$5" -v c3="$6" \
        -v r1="$7" -v r2="$8" -v r3="$9" 'BEGIN {
      printf "%-7s %-7s %7s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f) %6.1f (%5.1f-%5.1f)\n", n, t, z, w1, w2, w3, c1, c2, c3,
        r1 / 1024, r2 / 1024, r3 / 1024 }'
  done
  k="$(spread "$work/$name-kit.runs" 1)"; b="$(spread "$work/$name-bsdtar.runs" 1)"
  kc="$(spread "$work/$name-kit.runs" 2)"; bc="$(spread "$work/$name-bsdtar.runs" 2)"
  awk -v n="$name" -v k="${k%% *}" -v b="${b%% *}" -v kc="${kc%% *}" -v bc="${bc%% *}" 'BEGIN {
    printf "%-7s kit/bsdtar: wall %.2f, cpu %.2f\n", n, k / (b > 0 ? b : 0.01), kc / (bc > 0 ? bc : 0.01) }'
done
