#!/bin/sh
# Runs the update service under a local ORVEK_ROOT (default ./demo-root):
#   scripts/demo.sh          build, install the kit, install and start the service,
#                            show its start-up log and state
#   scripts/demo.sh status   show the state and the newest log entries
#   scripts/demo.sh stop     stop and uninstall the service
# Installing and starting services needs root: run it as root or with sudo.
set -eu
cd "$(dirname "$0")/.."
repo="$(pwd)"

action="${1:-start}"
case "$action" in
  start|status|stop) ;;
  *) echo "usage: $0 [start|status|stop]" >&2; exit 2 ;;
esac

root="${ORVEK_ROOT:-$repo/demo-root}"
case "$root" in
  /*) ;;
  *) root="$repo/$root" ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo ORVEK_ROOT="$root" "$0" "$@"
  fi
  echo "demo: installing and starting a service needs root (run as root or install sudo)" >&2
  exit 1
fi
export ORVEK_ROOT="$root"

build="${ORVEK_BUILD_DIR:-$repo/build}"
sc="$build/platform/orvek-sc"
service=OrvekSistemasUpdateService
kit="$root/C/ORVEKSISTEMAS/Orvek_Update"
exe="$kit/OrvekUpdateService.exe"
logs="$kit/LogOrvek_Update"

show_state() {
  "$sc" query "$service" || true
}

show_logs() {
  if [ -d "$logs" ]; then
    for f in $(find "$logs" -name '*.log' | sort | tail -n "${1:-3}"); do
      echo "---- $f"
      tr -d '\r' < "$f"
    done
  fi
}

stop_and_uninstall() {
  if [ -x "$sc" ] && "$sc" query "$service" >/dev/null 2>&1; then
    state="$("$sc" query "$service" | sed -n 's/^ESTADO: \([0-9-]*\).*/\1/p')"
    if [ "$state" != "1" ]; then
      "$sc" stop "$service"
    fi
    "$exe" /uninstall /silent
  fi
}

case "$action" in
  status)
    show_state
    show_logs 5
    if [ -f "$kit/Config.db" ] && command -v sqlite3 >/dev/null 2>&1; then
      echo "---- station rows of $kit/Config.db"
      sqlite3 -header "$kit/Config.db" \
        "select estacao, serialhd, appversao, inicio_trabalho, fim_trabalho, emuso from orvekupdate_estacao"
    fi
    exit 0 ;;
  stop)
    stop_and_uninstall
    echo "demo: service stopped and uninstalled; the kit stays in $kit"
    exit 0 ;;
esac

scripts/setup.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target OrvekUpdateService orvek-sc -j "$(nproc)"

# A service left from an earlier run is replaced.
stop_and_uninstall

echo "demo: installing the kit under $root"
mkdir -p "$kit"
cp "$build/update_service/OrvekUpdateService.exe" "$exe.new"
mv -f "$exe.new" "$exe"
if [ ! -f "$kit/Orvek_Deploy.ini" ]; then
  # Test values only: see docs/deploy.md for a real deployment.
  install -m 0600 docs/Orvek_Deploy.example.ini "$kit/Orvek_Deploy.ini"
fi

if [ ! -f "$kit/Orvek_Update.ini" ]; then
  # No back-office database here: the demo uses the kit's local SQLite
  # database, Config.db, which the first cycle creates.
  printf '[Tempo]\r\nMinutos=30\r\n[Geral]\r\nOrigem=0\r\nBanco=1\r\n' > "$kit/Orvek_Update.ini"
fi

"$exe" /install
"$sc" start "$service"

echo
echo "demo: state"
show_state
echo
echo "demo: start-up log"
show_logs 1
echo
cat <<EOF
demo: the service runs its first update cycle 60 s after the start, then every
[Tempo] Minutos minutes (30 by default) of $kit/Orvek_Update.ini.
The cycle connects to the local database $kit/Config.db and stamps this station's row;
stages whose modules this build lacks report themselves in the log.
Its log entries are files under $logs/.

  state and newest logs:  ORVEK_ROOT=$root scripts/demo.sh status
  stop and uninstall:     ORVEK_ROOT=$root scripts/demo.sh stop
  or by hand:             sudo ORVEK_ROOT=$root $sc stop $service
EOF
