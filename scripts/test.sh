#!/bin/sh
# Builds the kit and runs its whole test suite.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh asan       address + undefined sanitizer build in build-asan/
# Installs missing Debian packages first and runs the tests inside a throw-away
# PostgreSQL 15 cluster on loopback (pg_virtualenv), so nothing is needed by hand.
set -eu
cd "$(dirname "$0")/.."

variant="${1:-normal}"
case "$variant" in
  normal) dir=build; flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
  asan)   dir=build-asan; flags="-DCMAKE_BUILD_TYPE=Debug -DORVEK_SANITIZE=ON" ;;
  *) echo "usage: $0 [normal|asan]" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake -S . -B "$dir" -G Ninja $flags >/dev/null
cmake --build "$dir" -j "$(nproc)"

jobs="$(nproc)"
run_ctest="ctest --test-dir $dir --output-on-failure -j $jobs --timeout 300"
exec pg_virtualenv -v 15 sh -c "$run_ctest"
