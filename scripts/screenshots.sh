#!/bin/sh
# Saves the windows' pictures into docs/screenshots/, under a virtual X
# display (Debian xvfb). Run from the repository root after a build:
#   scripts/screenshots.sh [build folder]
set -eu

BUILD="${1:-build}"
OUT="docs/screenshots"
mkdir -p "$OUT"

# --- configurator: main window, every kind of message box, the service panel
# in each state, the three record lists and the log browser
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/configurator/orvek-configurador-telas" "$OUT" docs/Orvek_Deploy.example.ini
