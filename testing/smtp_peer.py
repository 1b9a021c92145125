#!/usr/bin/python3
# SMTP peer for the tests: aiosmtpd on 127.0.0.1 (plain, implicit TLS or
# STARTTLS, with AUTH), or a server that closes at once or never speaks.
# Prints "PORT <n>" when it listens; ends on SIGTERM or when stdin closes.
#
# Each accepted message N is saved as folder OUT/N/ with:
#   raw.eml      the message as received
#   envelope     MAIL FROM on line 1, then one RCPT TO a line
#   auth         the login that authenticated ("" without AUTH)
#   subject, from_name, from_addr, to, cc, reply_to   decoded header values
#   body.html    the decoded text/html part
#   attachments/ each attachment under its decoded file name
# OUT/events holds one line per connection ("connect") and AUTH result.
# With --final-delay S the reply after the message's end comes S seconds late
# (the message is saved first).
import argparse
import asyncio
import email
import email.header
import email.policy
import email.utils
import os
import re
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def decoded(value):
    if value is None:
        return ""
    # A folded header reads as one line, as a mail reader shows it.
    value = re.sub(r"\r?\n(?=[ \t])", "", str(value))
    return str(email.header.make_header(email.header.decode_header(value)))


class Peer:
    def __init__(self, out):
        self.out = out
        self.count = 0

    def event(self, text):
        with open(os.path.join(self.out, "events"), "a", encoding="utf-8") as f:
            f.write(text + "\n")

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == self.user and auth_data.password.decode() == self.password)
        self.event(("auth-ok " if ok else "auth-fail ") + auth_data.login.decode(errors="replace"))
        if not ok:
            return AuthResult(success=False, handled=False)  # aiosmtpd answers 535
        return AuthResult(success=True, auth_data=auth_data.login.decode())

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        folder = os.path.join(self.out, str(self.count))
        os.makedirs(os.path.join(folder, "attachments"))
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8", "surrogateescape")

        def write(name, text):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)

        with open(os.path.join(folder, "raw.eml"), "wb") as f:
            f.write(raw)
        write("envelope", "\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        write("auth", session.auth_data or "")
        msg = email.message_from_bytes(raw)
        name, addr = email.utils.parseaddr(msg.get("From", ""))
        write("subject", decoded(msg.get("Subject")))
        write("from_name", decoded(name))
        write("from_addr", addr)
        write("to", decoded(msg.get("To")))
        write("cc", decoded(msg.get("Cc")))
        write("reply_to", decoded(msg.get("Reply-To")))
        for part in msg.walk():
            if part.is_multipart():
                continue
            filename = part.get_filename()
            payload = part.get_payload(decode=True) or b""
            if filename:
                safe = os.path.basename(decoded(filename)) or "unnamed"
                with open(os.path.join(folder, "attachments", safe), "wb") as f:
                    f.write(payload)
            elif part.get_content_type() == "text/html":
                charset = part.get_content_charset() or "utf-8"
                write("body.html", payload.decode(charset, errors="replace"))
        if self.final_delay > 0:
            # A server that scans the message before it answers.
            await asyncio.sleep(self.final_delay)
        return "250 Message accepted for delivery"


def server_context(cert, key):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.check_hostname = False
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True, choices=["plain", "smtps", "starttls", "close", "mute"])
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--final-delay", type=float, default=0.0)
    args = parser.parse_args()

    peer = Peer(args.out)
    peer.user, peer.password = args.user, args.password
    peer.final_delay = args.final_delay
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    silent = []

    async def on_close(reader, writer):
        peer.event("connect")
        writer.close()

    async def on_mute(reader, writer):
        peer.event("connect")
        silent.append(writer)  # keeps the connection open, says nothing
        await reader.read()

    def smtp_factory():
        peer.event("connect")
        options = dict(
            hostname="peer.test",
            auth_required=bool(args.user),
            authenticator=peer.authenticate if args.user else None,
            auth_require_tls=(args.mode == "starttls"),
        )
        if args.mode == "starttls":
            options.update(tls_context=server_context(args.cert, args.key), require_starttls=True)
        return SMTP(peer, **options)

    if args.mode == "close":
        server = loop.run_until_complete(asyncio.start_server(on_close, "127.0.0.1", 0))
    elif args.mode == "mute":
        server = loop.run_until_complete(asyncio.start_server(on_mute, "127.0.0.1", 0))
    else:
        context = server_context(args.cert, args.key) if args.mode == "smtps" else None
        server = loop.run_until_complete(loop.create_server(smtp_factory, "127.0.0.1", 0, ssl=context))

    port = server.sockets[0].getsockname()[1]
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_reader(sys.stdin.fileno(), lambda: loop.stop() if not os.read(sys.stdin.fileno(), 4096) else None)
    print("PORT %d" % port, flush=True)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
