#!/bin/sh
# Takes the picture of the updater's progress window (docs/updater_progresso.png)
# on a virtual X display (Xvfb), building the small tool that draws it first.
#   scripts/screenshots_updater.sh [build folder, default ./build]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j6 --target orvek-janela-progresso-imagem
# A real X server, not the offscreen platform: the picture shows what a user sees.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/updater/orvek-janela-progresso-imagem" docs/updater_progresso.png
echo "docs/updater_progresso.png"
