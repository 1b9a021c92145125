#!/bin/sh
# Fiscal mail queue benchmark: a queue of MAILS e-mails in Transmissoes.db sent
# by one pass of the queue service (orvek_bench_fila enviar) to a loopback SMTP
# server (the tests' aiosmtpd peer, plain SMTP with AUTH), against msmtp
# sending the same messages to the same server, one msmtp run (one connection)
# a message. Rounds alternate who goes first; prints the median wall, CPU
# (user + system) and peak resident set of each side.
#   bench/fila_email_bench.sh
# Settings: BUILD_DIR (build-bench, a Release build), ROUNDS (3), MAILS (1000).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-bench}"
ROUNDS="${ROUNDS:-3}"
MAILS="${MAILS:-1000}"

command -v msmtp >/dev/null || { echo "fila_email_bench: msmtp is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "fila_email_bench: GNU time (/usr/bin/time) is not installed" >&2; exit 1; }
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target orvek_bench_fila >/dev/null
tool="$BUILD_DIR/bench/orvek_bench_fila"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvek-fila-bench-XXXXXX")"
server_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export ORVEK_ROOT="$work/root"
kit_folder="$ORVEK_ROOT/C/ORVEKSISTEMAS/Orvek_Update"
mkdir -p "$kit_folder" "$work/smtp"
cp docs/Orvek_Deploy.example.ini "$kit_folder/Orvek_Deploy.ini"
chmod 600 "$kit_folder/Orvek_Deploy.ini"

# The peer runs until its standard input closes: hold a fifo open on fd 3.
mkfifo "$work/peer.in"
/usr/bin/python3 testing/smtp_peer.py --mode plain --out "$work/smtp" \
  --user envio@orvek.test --password segredo < "$work/peer.in" > "$work/peer.out" 2> "$work/peer.err" &
server_pid=$!
exec 3> "$work/peer.in"
port=""
for _ in $(seq 1 200); do
  port="$(sed -n 's/^PORT //p' "$work/peer.out")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "fila_email_bench: the SMTP peer did not start" >&2; cat "$work/peer.err" >&2; exit 1; }

umask 077
cat > "$work/msmtprc" <<RC
account bench
host 127.0.0.1
port $port
from envio@orvek.test
auth plain
user envio@orvek.test
password segredo
tls off
account default : bench
RC

# wall user system maxrss(KiB), one line a run.
timed() { out="$1"; shift; /usr/bin/time -f '%e %U %S %M' -a -o "$out" "$@"; }

: > "$work/kit.t"; : > "$work/msmtp.t"
for round in $(seq 1 "$ROUNDS"); do
  rm -rf "$work/eml"
  "$tool" preparar "$MAILS" "$port" "$work/eml"
  run_msmtp() {
    timed "$work/msmtp.t" sh -c 'for f in "$1"/*.eml; do msmtp -C "$2" cliente@orvek.test < "$f" || exit 1; done' \
      sh "$work/eml" "$work/msmtprc"
  }
  if [ $((round % 2)) = 0 ]; then run_msmtp; fi
  result="$(timed "$work/kit.t" "$tool" enviar)"
  case "$result" in
    *"sent=$MAILS queued=0 "*) ;;
    *) echo "fila_email_bench: the pass did not send every e-mail: $result" >&2; exit 1 ;;
  esac
  if [ $((round % 2)) = 1 ]; then run_msmtp; fi
done
received="$(find "$work/smtp" -mindepth 1 -maxdepth 1 -type d | wc -l)"
[ "$received" = $((2 * ROUNDS * MAILS)) ] || { echo "fila_email_bench: the server got $received messages" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
cpu() { awk '{ print $2 + $3 }' "$1" | median; }
kit_wall="$(col "$work/kit.t" 1)"; msmtp_wall="$(col "$work/msmtp.t" 1)"
printf 'mails %s, rounds %s, load %s\n' "$MAILS" "$ROUNDS" "$(cut -d' ' -f1 /proc/loadavg)"
printf 'kit:   wall %s s, cpu %s s, peak %s KiB\n' "$kit_wall" "$(cpu "$work/kit.t")" "$(col "$work/kit.t" 4)"
printf 'msmtp: wall %s s, cpu %s s, peak %s KiB\n' "$msmtp_wall" "$(cpu "$work/msmtp.t")" "$(col "$work/msmtp.t" 4)"
awk -v k="$kit_wall" -v m="$msmtp_wall" 'BEGIN { printf "ratio msmtp/kit wall: %.2f\n", m / k }'
