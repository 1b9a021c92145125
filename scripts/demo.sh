#!/bin/sh
# Runs the update service under a local ORVEK_ROOT (default ./demo-root):
#   scripts/demo.sh          build, install the kit, start the maker's API test
#                            double on 127.0.0.1:18080 (testing/scenarios/demo.json),
#                            install and start the service, show its start-up log
#                            and state
#   scripts/demo.sh status   show the state, the newest log entries and the
#                            station row
#   scripts/demo.sh stop     stop and uninstall the service, stop the API double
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
    exec sudo env ORVEK_ROOT="$root" ORVEK_BUILD_DIR="${ORVEK_BUILD_DIR:-}" "$repo/scripts/demo.sh" "$@"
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
double="$build/testing/orvek-api-double"
double_pid="$root/orvek-api-double.pid"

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

stop_api_double() {
  if [ -f "$double_pid" ]; then
    kill "$(cat "$double_pid")" 2>/dev/null || true
    rm -f "$double_pid"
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
      echo "---- installation rows"
      sqlite3 -header "$kit/Config.db" \
        "select data_hora, descricao, arquivo, destino, arq_versao from orvekupdate_atualizacao"
    fi
    if [ -d "$root/C/SISTEMAS/PDVORVEK/TABELAS" ]; then
      echo "---- installed package files"
      ls -l "$root/C/SISTEMAS/PDVORVEK/TABELAS"
    fi
    exit 0 ;;
  stop)
    stop_and_uninstall
    stop_api_double
    echo "demo: service stopped and uninstalled, API double stopped; the kit stays in $kit"
    exit 0 ;;
esac

scripts/setup.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target OrvekUpdateService orvek-sc orvek-api-double -j "$(nproc)"

# A service (and API double) left from an earlier run is replaced.
stop_and_uninstall
stop_api_double

echo "demo: installing the kit under $root"
mkdir -p "$kit"
cp "$build/update_service/OrvekUpdateService.exe" "$exe.new"
mv -f "$exe.new" "$exe"
if [ ! -f "$kit/Orvek_Deploy.ini" ]; then
  # Test values only: see docs/deploy.md for a real deployment.
  install -m 0600 docs/Orvek_Deploy.example.ini "$kit/Orvek_Deploy.ini"
fi

if [ ! -f "$kit/Orvek_Update.ini" ]; then
  # A station with the point-of-sale program and a back-office server folder
  # (for the shared package folder), but no back-office database: the cycle
  # uses the kit's local SQLite database, Config.db, which it creates.
  mkdir -p "$root/C/SISTEMAS/PDVORVEK/PROGRAMS" "$root/C/REZ7/VELTRA/PROGRAMS" "$root/C/REZ7/VELTRA/SERVER"
  printf 'programa de ponto de venda instalado\r\n' > "$root/C/SISTEMAS/PDVORVEK/PROGRAMS/PDV.exe"
  printf '[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\\\r\n' > "$root/C/REZ7/VELTRA/PROGRAMS/SERVIDOR.INI"
  printf '[Tempo]\r\nMinutos=30\r\n[Pasta]\r\nPDVORVEK=C:\\SISTEMAS\\PDVORVEK\\\r\n[Geral]\r\nOrigem=0\r\nBanco=1\r\n' \
    > "$kit/Orvek_Update.ini"
fi

# The maker's update API, version-check API and download area, as the example
# deployment settings expect them (127.0.0.1:18080).
setsid "$double" --port 18080 testing/scenarios/demo.json > "$root/orvek-api-double.log" 2>&1 < /dev/null &
echo $! > "$double_pid"
sleep 1
if ! kill -0 "$(cat "$double_pid")" 2>/dev/null; then
  echo "demo: the API double did not start (port 18080 taken?); see $root/orvek-api-double.log" >&2
  rm -f "$double_pid"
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
The cycle connects to the local database $kit/Config.db, stamps this station's row and
installs the package of the API double into $root/C/SISTEMAS/PDVORVEK/TABELAS/.
No CNPJ is configured (the configurator sets it), so the product stages report
"Informe o CNPJ para atualizar" and no station report is sent.
The API double's requests are in $root/orvek-api-double.log.
Its log entries are files under $logs/.

  state and newest logs:  ORVEK_ROOT=$root scripts/demo.sh status
  stop and uninstall:     ORVEK_ROOT=$root scripts/demo.sh stop
  or by hand:             sudo ORVEK_ROOT=$root $sc stop $service
EOF
