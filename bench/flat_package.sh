# Sourced by the update benches (atualizacao_bench.sh, servico_bench.sh).
# bench_setup <name> <tool target>: checks the command-line tools both sides
# use, builds the tool and the tree maker in $BUILD_DIR (Release) and makes the
# work folder; sets $tool, $gen, $work (removed on exit) and $root.
bench_setup() {
  for t in zip bsdtar /usr/bin/time; do
    command -v "$t" >/dev/null || { echo "$1_bench: $t is not installed" >&2; exit 1; }
  done
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target "$2" orvek_bench_unzip >/dev/null
  tool="$(pwd)/$BUILD_DIR/bench/$2"
  gen="$(pwd)/$BUILD_DIR/bench/orvek_bench_unzip"
  work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-$1-bench-XXXXXX")"
  trap 'rm -rf "$work"' EXIT INT TERM
  root="$work/root"
  mkdir -p "$root" "$work/ref"
}

# flat_package <n> <program> <word>: a package of <n> small text files
# (gen-tree laid flat in one folder, as the maker's packages are) plus
# <program> holding "<word> novo", zipped (zip -6) as $work/<n>.zip; and the
# old folder $work/<n>.old, the same names with <program> holding "<word> antigo".
flat_package() {
  rm -rf "$work/src"; mkdir -p "$work/src"
  "$gen" gen-tree "$work/src" "$1"
  (cd "$work/src" && find . -mindepth 2 -type f -print0 | xargs -0 mv -t . && find . -mindepth 1 -type d -delete)
  printf '%s novo\n' "$3" > "$work/src/$2"
  (cd "$work/src" && zip -q -r "$work/$1.zip" .)
  printf '%s antigo\n' "$3" > "$work/src/$2"
  mv "$work/src" "$work/$1.old"
}
