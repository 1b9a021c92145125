#!/bin/sh
# Builds the kit and runs its whole test suite.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh asan       address + undefined sanitizer build in build-asan/
# Installs missing Debian packages first; the database tests run in a throw-away
# PostgreSQL cluster on loopback that ctest starts and removes (the orvek_pg
# fixture, scripts/pg_fixture.sh), so nothing is needed by hand and two runs on
# one machine do not meet. With PGHOST set, the tests use that server instead.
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

exec ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300
