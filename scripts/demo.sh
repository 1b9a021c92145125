#!/bin/sh
# Runs the update service under a local ORVEK_ROOT (default ./demo-root):
#   scripts/demo.sh          build what is missing, install the kit, start the
#                            maker's API test double on 127.0.0.1:18080
#                            (testing/scenarios/demo.json), write the demo
#                            station's settings (orvek-demo-estacao), install and
#                            start the service, wait for its first update cycle
#                            and show what it installed
#   scripts/demo.sh status   show the state, the installed files, the rows and
#                            the newest log entries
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
db="$kit/Config.db"
pdv="$root/C/SISTEMAS/PDVORVEK"
double="$build/testing/orvek-api-double"
double_pid="$root/orvek-api-double.pid"
double_log="$root/orvek-api-double.log"

show_state() {
  if [ -x "$sc" ]; then
    "$sc" query "$service" || true
  fi
}

# The newest N log entries (default 3), oldest first.
show_logs() {
  if [ -d "$logs" ]; then
    for f in $(find "$logs" -name '*.log' | sort | tail -n "${1:-3}"); do
      echo "---- $f"
      tr -d '\r' < "$f"
    done
  fi
}

# The end of the last update cycle (fim_trabalho of the station's row), "" before any.
cycle_end() {
  if [ -f "$db" ]; then
    sqlite3 "$db" "select coalesce(max(fim_trabalho), '') from orvekupdate_estacao" 2>/dev/null || true
  fi
}

show_rows() {
  echo "---- $1"
  sqlite3 -header -column "$db" "$2" 2>&1 || true
}

show_installed() {
  echo
  echo "==== installed files"
  for d in "$pdv/PROGRAMS" "$pdv/TABELAS"; do
    if [ -d "$d" ]; then
      echo "---- $d"
      ls -l "$d"
    fi
  done
  if [ -f "$db" ]; then
    echo
    echo "==== rows of the kit's local database $db"
    show_rows orvekupdate_estacao \
      "select id, estacao, serialhd, appversao, inicio_trabalho, fim_trabalho, ultimo_trabalho, emuso from orvekupdate_estacao"
    show_rows orvekupdate_pacote \
      "select id, versao, descricao, ativo, caminho, arquivo, nr_arquivo, arq_versao, criar from orvekupdate_pacote"
    show_rows orvekupdate_atualizacao \
      "select id, data_hora, app_versao, descricao, arquivo, destino, arq_versao, dt_arquivo from orvekupdate_atualizacao"
  fi
  echo
  echo "==== newest log entries ($logs)"
  show_logs "${1:-4}"
  if [ -f "$double_log" ]; then
    echo
    echo "==== requests the API double answered ($double_log)"
    tail -n 20 "$double_log"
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
    echo "==== state of the service"
    show_state
    show_installed 5
    exit 0 ;;
  stop)
    stop_and_uninstall
    stop_api_double
    echo "demo: service stopped and uninstalled, API double stopped; the kit stays in $kit"
    exit 0 ;;
esac

scripts/setup.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "demo: configuring the build in $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "demo: building the service, the service manager, the API double and the station tool"
cmake --build "$build" --target OrvekUpdateService orvek-sc orvek-api-double orvek-demo-estacao -j "$(nproc)"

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

# A station with the point-of-sale program 3.0.0.0 and a back-office server
# folder (for the shared package folder), but no back-office database: the
# cycle uses the kit's local SQLite database, Config.db, which it creates. The
# settings (the sample customer's CNPJ, Banco 1, Origem 0, the point-of-sale
# folder, Tempo) are written as the configurator saves them.
mkdir -p "$root/C/REZ7/VELTRA/PROGRAMS" "$root/C/REZ7/VELTRA/SERVER"
printf '[Servidor]\r\nPath=C:\\REZ7\\VELTRA\\SERVER\\\r\n' > "$root/C/REZ7/VELTRA/PROGRAMS/SERVIDOR.INI"
"$build/testing/orvek-demo-estacao" --cnpj 00000000000191 --banco 1 --origem 0 \
  --pdv 'C:\SISTEMAS\PDVORVEK\' --tempo 30 --instalar-pdv 3.0.0.0
before="$(cycle_end)"

# The maker's update API, version-check API and download area, as the example
# deployment settings expect them (127.0.0.1:18080).
setsid "$double" --port 18080 testing/scenarios/demo.json > "$double_log" 2>&1 < /dev/null &
echo $! > "$double_pid"
sleep 1
if ! kill -0 "$(cat "$double_pid")" 2>/dev/null; then
  echo "demo: the API double did not start (port 18080 taken?):" >&2
  cat "$double_log" >&2
  rm -f "$double_pid"
  exit 1
fi

"$exe" /install
"$sc" start "$service"

echo
echo "==== state of the service"
show_state
echo
echo "==== start-up log"
show_logs 1

# The service runs its first update cycle 60 s after the start (its fixed rule);
# the cycle ends when it stamps the end of work on the station's row.
echo
echo "demo: waiting for the first update cycle (it starts 60 s after the service)..."
waited=0
limit=240
while [ -z "$(cycle_end)" ] || [ "$(cycle_end)" = "$before" ]; do
  if [ "$waited" -ge "$limit" ]; then
    echo "demo: no update cycle ended within $limit s; the state and the newest log entries follow" >&2
    show_state
    show_logs 5
    echo "demo: stop it with: ORVEK_ROOT=$root scripts/demo.sh stop" >&2
    exit 1
  fi
  sleep 2
  waited=$((waited + 2))
done
sleep 1 # the cycle closes its database connection right after the stamp
echo "demo: the first update cycle ended (after about $waited s)"

show_installed 4
echo
echo "==== state of the service"
show_state
echo
if [ "$root" = "$repo/demo-root" ]; then
  demo="scripts/demo.sh"
else
  demo="ORVEK_ROOT=$root scripts/demo.sh"
fi
cat <<EOF
demo: the service keeps running and repeats the cycle every [Tempo] Minutos
minutes (30) of $kit/Orvek_Update.ini.
The point-of-sale program is now the API double's 3.1.0.0, so the next cycle
finds nothing new for it (a second run of this script shows that).

  state, files, rows, logs:  $demo status
  stop and uninstall:        $demo stop
  start over:                $demo stop && rm -rf $root
EOF
