#!/bin/sh
# Runs every benchmark script of this folder (download_bench.sh, unzip_bench.sh, ...) that exists.
set -eu
cd "$(dirname "$0")"
status=0
for script in *_bench.sh; do
  [ -f "$script" ] || continue
  echo "== $script"
  sh "./$script" || status=1
done
exit $status
