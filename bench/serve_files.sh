# Sourced by the bench scripts: serve_files <server> <folder> <work> starts the
# kit's test file server (orvek_bench_file_server) on an ephemeral port,
# and sets server_pid and base (http://127.0.0.1:<port>); exits when it does
# not start.
serve_files() {
  "$1" "$2" > "$3/server.out" &
  server_pid=$!
  port=""
  for _ in $(seq 1 100); do
    port="$(sed -n 's/^PORT //p' "$3/server.out")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "$(basename "$0"): the server did not start" >&2; exit 1; }
  base="http://127.0.0.1:$port"
}
