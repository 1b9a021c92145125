#!/bin/sh
# Named-service update benchmark: a kit archive of N small text files (0.5 to
# 16 KiB, made by orvek_bench_unzip gen-tree and laid flat in one folder, with
# zip -6) is installed over an updater folder that already holds the old
# version of every file, so that every file is replaced and keeps its .old
# backup. The kit runs the updater's command-line update with no service to
# stop (orvek_bench_servico update: API log-in and version query against the
# API test double on loopback, the archive downloaded from it, unpack into
# temp_api, the journaled swap, clean-up); the swap resolves every name
# against one listing of the updater's folder, so its cost a file stays flat
# as the folder grows. The reference does the same job with standard tools:
# cp of the archive into a work folder, bsdtar -x into a fresh folder, cp -a
# --backup=simple --suffix=.old into the updater folder, sync -f (syncfs) of
# that file system, rm -rf of the unpack folder and the archive. Every round
# alternates who goes first; each run starts from a fresh copy of the old
# updater folder (not timed, sync before). Prints, per size and side, the
# median and spread (min-max) of wall time, CPU time (user+system) and peak RSS
# (GNU time), the ratio kit/reference, the kit's wall time a file and the load
# average.
#   bench/servico_bench.sh   (BUILD_DIR=build-bench ROUNDS=5 SIZES="5000 10000 20000")
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-5}"
SIZES="${SIZES:-5000 10000 20000}"

. ./bench/flat_package.sh
bench_setup servico orvek_bench_servico
eval "$("$tool" paths "$root")" # kit=<the updater folder>

# fresh <n> <updater folder>: the old version in place
fresh() {
  rm -rf "$2" "$work/ref/tmp"
  mkdir -p "$(dirname "$2")"
  cp -a "$work/$1.old" "$2"
  sync
}

# run <n> <side>: one timed update; appends "wall cpu kib" to $work/<n>-<side>.runs
run() {
  case "$2" in
    kit)
      fresh "$1" "$kit"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$tool" update "$root" "$work/$1.zip" >/dev/null
      olds="$(find "$kit" -maxdepth 1 -name '*.old' | wc -l)"
      [ "$olds" = $(($1 + 1)) ] || { echo "servico_bench: kit left $olds backups for $1 files" >&2; exit 1; }
      ;;
    reference)
      fresh "$1" "$work/ref/prog"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" sh -c '
        mkdir -p "$1/tmp/unz" && cp "$2" "$1/tmp/Orvek_Update.zip" &&
        bsdtar -x -f "$1/tmp/Orvek_Update.zip" -C "$1/tmp/unz" &&
        cd "$1/prog" && cp -a --backup=simple --suffix=.old "$1/tmp/unz/." . && sync -f . &&
        rm -rf "$1/tmp/unz" "$1/tmp/Orvek_Update.zip"' sh "$work/ref" "$work/$1.zip"
      ;;
  esac
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >> "$work/$1-$2.runs"
}
. ./bench/spread.sh

loads="$(cut -d' ' -f1 /proc/loadavg)"
for n in $SIZES; do
  echo "servico_bench: $n files" >&2
  flat_package "$n" OrvekUpdateService.exe servico
  for round in $(seq 1 "$ROUNDS"); do
    if [ $((round % 2)) = 1 ]; then order="kit reference"; else order="reference kit"; fi
    for side in $order; do run "$n" "$side"; done
  done
  loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
  rm -rf "$work/$n.old" "$work/$n.zip" "$kit" "$work/ref/prog"
done

echo
echo "rounds $ROUNDS; load average (1 min) before and after each size: $loads"
printf '%-7s %-10s %18s %18s %20s\n' files side "wall s med(min-max)" "cpu s med(min-max)" "RSS MiB med(min-max)"
for n in $SIZES; do
  for side in kit reference; do
    f="$work/$n-$side.runs"
    set -- $(spread "$f" 1) $(spread "$f" 2) $(spread "$f" 3)
    awk -v n="$n" -v t="$side" -v w1="$1" -v w2="$2" -v w3="$3" -v c1="$4" -v c2="$5" -v c3="$6" \
        -v r1="$7" -v r2="$8" -v r3="$9" 'BEGIN {
      printf "%-7s %-10s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f) %6.1f (%5.1f-%5.1f)\n", n, t, w1, w2, w3, c1, c2, c3,
        r1 / 1024, r2 / 1024, r3 / 1024 }'
  done
  k="$(spread "$work/$n-kit.runs" 1)"; r="$(spread "$work/$n-reference.runs" 1)"
  kc="$(spread "$work/$n-kit.runs" 2)"; rc="$(spread "$work/$n-reference.runs" 2)"
  awk -v n="$n" -v k="${k%% *}" -v r="${r%% *}" -v kc="${kc%% *}" -v rc="${rc%% *}" 'BEGIN {
    printf "%-7s kit/reference: wall %.2f, cpu %.2f; kit %.1f us wall a file\n", n, k / (r > 0 ? r : 0.01),
      kc / (rc > 0 ? rc : 0.01), k * 1e6 / n }'
done
