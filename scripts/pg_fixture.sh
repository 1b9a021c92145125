#!/bin/sh
# The tests' private PostgreSQL cluster (the CTest fixture orvek_pg):
#   scripts/pg_fixture.sh start ENV_FILE   initdb on a temporary folder, start
#                                          the server on 127.0.0.1 at a free
#                                          port, write its PG* settings to ENV_FILE
#   scripts/pg_fixture.sh stop ENV_FILE    stop that server, remove its folder
#                                          and ENV_FILE
# With PGHOST already set (pg_virtualenv) both do nothing: the tests use that
# server. As root, the server runs as the postgres user (it refuses root).
set -eu

action="${1:-}"
env_file="${2:-}"
if [ -z "$env_file" ]; then
  echo "usage: $0 start|stop ENV_FILE" >&2
  exit 2
fi

run_as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  [ -f "$env_file" ] || return 0
  dir="$(sed -n 's/^ORVEK_PG_DIR=//p' "$env_file")"
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    run_as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$env_file"
}

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"

case "$action" in
  start)
    if [ -n "${PGHOST:-}" ]; then
      rm -f "$env_file"
      echo "pg_fixture: PGHOST is set ($PGHOST); the tests use that server"
      exit 0
    fi
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
      echo "pg_fixture: PostgreSQL's server programs are missing (scripts/setup.sh installs them)" >&2
      exit 1
    fi
    stop_cluster   # one left by an interrupted run
    dir="$(mktemp -d /tmp/orvek-pg.XXXXXX)"
    chmod 0755 "$dir"
    password="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    printf '%s\n' "$password" > "$dir/pwfile"
    mkdir "$dir/socket"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres "$dir" "$dir/pwfile" "$dir/socket"
    fi
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    run_as_server "$bindir/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 \
      --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    }
    if ! run_as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c fsync=off" start >/dev/null; then
      cat "$dir/server.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    umask 077
    {
      echo "PGHOST=127.0.0.1"
      echo "PGPORT=$port"
      echo "PGUSER=postgres"
      echo "PGPASSWORD=$password"
      echo "PGDATABASE=postgres"
      echo "ORVEK_PG_DIR=$dir"
    } > "$env_file"
    echo "pg_fixture: PostgreSQL on 127.0.0.1:$port ($dir)"
    ;;
  stop)
    if [ -n "${PGHOST:-}" ] && [ ! -f "$env_file" ]; then
      exit 0
    fi
    stop_cluster
    ;;
  *)
    echo "usage: $0 start|stop ENV_FILE" >&2
    exit 2
    ;;
esac
