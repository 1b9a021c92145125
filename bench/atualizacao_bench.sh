#!/bin/sh
# Product update benchmark: a package of N small text files (0.5 to 16 KiB,
# made by orvek_bench_unzip gen-tree and laid flat in one folder, as a product
# package is, with zip -6) is installed over a program folder that already holds
# the old version of every file, so that every file is replaced and keeps its
# .old backup. The kit runs the point-of-sale update as the service does
# (orvek_bench_atualizacao update: API log-in and version query against the API
# test double on loopback, the package copied from the package folder into the
# work folder, its files unpacked beside their targets, name checks, the
# journaled swap, clean-up). The reference is what an administrator would
# script for the same job: bsdtar -x of the package into a folder beside the
# program folder, then, from the program folder, mv --backup=simple
# --suffix=.old of every unpacked file into it (two renames a file: the old
# file to <name>.old, the new one onto <name>), one sync -f (syncfs), rmdir of
# the emptied folder; no journal, no checks, no way back from a failure or a
# kill. The unpack alone (orvek_bench_unzip extract of the package into a fresh
# folder) is timed too, so that the kit's memory a file above it shows. Every
# round rotates who goes first; each run starts from a fresh copy of the old
# program folder (not timed, sync before). Prints, per size and side, the
# median and spread (min-max) of wall time, CPU time (user+system) and peak RSS
# (GNU time), the ratios kit/reference, the kit's peak a file above the
# unpack's, and the load average.
#   bench/atualizacao_bench.sh   (BUILD_DIR=build-bench ROUNDS=5 ROUNDS_BIG=3
#                                 SIZES="2500 20000 100000")
# ROUNDS_BIG applies to sizes above 20000.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-5}"
ROUNDS_BIG="${ROUNDS_BIG:-3}"
SIZES="${SIZES:-2500 20000 100000}"

. ./bench/flat_package.sh
bench_setup atualizacao orvek_bench_atualizacao
eval "$("$tool" paths "$root")" # programas=..., pacotes=...

# fresh <n> <program folder>: the old version in place, the package where each side takes it.
# The kit's work folder is there and empty, as on a station after its first
# update (the first one also creates it, and the folder rule then waits 300 ms).
fresh() {
  rm -rf "$2" "$root/C/Windows/Temp" "$work/ref/unz"
  mkdir -p "$(dirname "$2")" "$pacotes" "$root/C/Windows/Temp/Orvek_Update"
  cp -a "$work/$1.old" "$2"
  cp "$work/$1.zip" "$pacotes/PDV_310.zip"
  sync
}

# run <n> <side>: one timed update; appends "wall cpu kib" to $work/<n>-<side>.runs
run() {
  case "$2" in
    kit)
      fresh "$1" "$programas"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$tool" update "$root" >/dev/null
      olds="$(find "$programas" -name '*.old' | wc -l)"
      [ "$olds" = $(($1 + 1)) ] || { echo "atualizacao_bench: kit left $olds backups for $1 files" >&2; exit 1; }
      ;;
    reference)
      fresh "$1" "$work/ref/prog"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" sh -c '
        mkdir "$1/unz" && bsdtar -x -f "$2" -C "$1/unz" && cd "$1/prog" &&
        find ../unz -mindepth 1 -maxdepth 1 -print0 | xargs -0 mv --backup=simple --suffix=.old -t . &&
        sync -f . && rmdir ../unz' sh "$work/ref" "$pacotes/PDV_310.zip"
      olds="$(find "$work/ref/prog" -name '*.old' | wc -l)"
      [ "$olds" = $(($1 + 1)) ] || { echo "atualizacao_bench: reference left $olds backups for $1 files" >&2; exit 1; }
      ;;
    unpack)
      fresh "$1" "$work/ref/prog"
      rm -rf "$work/ref/unz"; mkdir -p "$work/ref/unz"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$gen" extract "$pacotes/PDV_310.zip" "$work/ref/unz" >/dev/null
      rm -rf "$work/ref/unz"
      ;;
  esac
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >> "$work/$1-$2.runs"
}
. ./bench/spread.sh

loads="$(cut -d' ' -f1 /proc/loadavg)"
for n in $SIZES; do
  echo "atualizacao_bench: $n files" >&2
  flat_package "$n" PDV.exe pdv
  rounds="$ROUNDS"; [ "$n" -gt 20000 ] && rounds="$ROUNDS_BIG"
  for round in $(seq 1 "$rounds"); do
    case $((round % 3)) in
      1) order="kit reference unpack" ;;
      2) order="reference unpack kit" ;;
      0) order="unpack kit reference" ;;
    esac
    for side in $order; do run "$n" "$side"; done
  done
  loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
  rm -rf "$work/$n.old" "$work/$n.zip" "$programas" "$work/ref/prog"
done

echo
echo "rounds $ROUNDS ($ROUNDS_BIG above 20000 files); load average (1 min) before and after each size: $loads"
printf '%-7s %-10s %18s %18s %20s\n' files side "wall s med(min-max)" "cpu s med(min-max)" "RSS MiB med(min-max)"
for n in $SIZES; do
  for side in kit reference unpack; do
    f="$work/$n-$side.runs"
    set -- $(spread "$f" 1) $(spread "$f" 2) $(spread "$f" 3)
    awk -v n="$n" -v t="$side" -v w1="$1" -v w2="$2" -v w3="$3" -v c1="$4" -v c2="$5" -v c3="$6" \
        -v r1="$7" -v r2="$8" -v r3="$9" 'BEGIN {
      printf "%-7s %-10s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f) %6.1f (%5.1f-%5.1f)\n", n, t, w1, w2, w3, c1, c2, c3,
        r1 / 1024, r2 / 1024, r3 / 1024 }'
  done
  k="$(spread "$work/$n-kit.runs" 1)"; r="$(spread "$work/$n-reference.runs" 1)"
  kc="$(spread "$work/$n-kit.runs" 2)"; rc="$(spread "$work/$n-reference.runs" 2)"
  km="$(spread "$work/$n-kit.runs" 3)"; um="$(spread "$work/$n-unpack.runs" 3)"
  awk -v n="$n" -v k="${k%% *}" -v r="${r%% *}" -v kc="${kc%% *}" -v rc="${rc%% *}" -v km="${km%% *}" -v um="${um%% *}" 'BEGIN {
    printf "%-7s kit/reference: wall %.2f, cpu %.2f; kit %.1f us wall a file; kit peak above the unpack: %.0f bytes a file\n",
      n, k / (r > 0 ? r : 0.01), kc / (rc > 0 ? rc : 0.01), k * 1e6 / n, (km - um) * 1024 / n }'
  # What the kit's peak above the unpack's grows by a file, from the size before
  # (the tool's fixed part, the API test double in its process, drops out).
  if [ -n "${prev:-}" ]; then
    awk -v n="$n" -v p="$prev" -v d="$(( ${km%% *} - ${um%% *} ))" -v dp="$prevdiff" 'BEGIN {
      printf "%-7s kit peak above the unpack grows %.0f bytes a file from %s files\n", n, (d - dp) * 1024 / (n - p), p }'
  fi
  prev="$n"; prevdiff="$(( ${km%% *} - ${um%% *} ))"
done
