#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The provider's mailbox, for the internet mail test: a POP3 server
# (RFC 1939) on 127.0.0.1 over TLS from the first byte, as a provider's
# port 995 speaks it. Each account's mailbox is a directory: each
# file NAME.eml in it is one message (its UIDL is NAME), listed in the
# order of the names. A message marked with DELE is removed from the
# directory only at QUIT, and only when the client quits in order: a
# client that drops the connection, as one that failed halfway does,
# leaves every message in place (RFC 1939's UPDATE state). Python's
# standard library has a POP3 client only, so this is the server side,
# with what fetchmail asks: CAPA, USER, PASS, STAT, LIST, UIDL, RETR,
# TOP, DELE, NOOP, RSET, QUIT.
#
#   pop3_mailbox.py PORT_FILE CERT KEY PASSWORD_FILE LOGIN=MAILBOX...
#
# It picks a free port itself, writes it to PORT_FILE once it listens, and
# runs until SIGTERM. The password (one for every account) is read from a
# file, never from the command line. Each command but PASS's argument goes to standard output,
# for whoever reads a failure.
import asyncio
import hmac
import os
import signal
import ssl
import sys

from local_server import announce_port, free_port


class Accounts:
    def __init__(self, mailboxes, password):
        self.mailboxes = {login.encode(): directory for login, directory in mailboxes.items()}
        self.password = password.encode()

    def mailbox(self, login, password):
        """The directory of the account, or None for a wrong login or password."""
        directory = None
        for known, d in self.mailboxes.items():
            if hmac.compare_digest(known, login):
                directory = d
        return directory if hmac.compare_digest(password, self.password) else None


def stuffed(data):
    """The message as a multi-line response: CR LF line ends, dots doubled, the final dot."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    out = b"".join((b"." + line if line.startswith(b".") else line) + b"\r\n" for line in lines)
    return out + b".\r\n"


async def session(box, reader, writer):
    def send(line):
        writer.write(line.encode() + b"\r\n") if isinstance(line, str) else writer.write(line)

    send("+OK POP3 mailbox ready")
    user = None
    messages = None  # [(uid, path, size)] once logged in
    deleted = set()
    try:
        while True:
            raw = await reader.readline()
            if not raw:
                return  # dropped: nothing is removed
            words = raw.decode("latin-1").rstrip("\r\n").split(" ")
            command, args = words[0].upper(), words[1:]
            print("C:", command if command == "PASS" else " ".join(words), flush=True)

            def message(arg):
                try:
                    n = int(arg)
                except ValueError:
                    return None
                if 1 <= n <= len(messages) and n not in deleted:
                    return n
                return None

            if command == "QUIT":
                if messages is not None:
                    for n in sorted(deleted):
                        os.unlink(messages[n - 1][1])
                send("+OK bye")
                await writer.drain()
                return
            if command == "CAPA":
                send("+OK capabilities\r\nUSER\r\nUIDL\r\nTOP\r\n.")
            elif messages is None:
                if command == "USER" and args:
                    user = args[0].encode()
                    send("+OK")
                elif command == "PASS" and user is not None:
                    given = " ".join(args).encode()
                    directory = box.mailbox(user, given)
                    if directory is not None:
                        names = sorted(n for n in os.listdir(directory) if n.endswith(".eml"))
                        messages = []
                        for name in names:
                            path = os.path.join(directory, name)
                            with open(path, "rb") as f:
                                size = len(stuffed(f.read())) - 3
                            messages.append((name[: -len(".eml")], path, size))
                        send("+OK %d messages" % len(messages))
                    else:
                        user = None
                        send("-ERR [AUTH] invalid user or password")
                else:
                    send("-ERR log in first")
            elif command == "STAT":
                live = [m for i, m in enumerate(messages, 1) if i not in deleted]
                send("+OK %d %d" % (len(live), sum(m[2] for m in live)))
            elif command in ("LIST", "UIDL"):
                field = 2 if command == "LIST" else 0
                if args:
                    n = message(args[0])
                    send("+OK %d %s" % (n, messages[n - 1][field]) if n else "-ERR no such message")
                else:
                    lines = ["%d %s" % (i, m[field]) for i, m in enumerate(messages, 1) if i not in deleted]
                    send("\r\n".join(["+OK"] + lines + ["."]))
            elif command in ("RETR", "TOP"):
                n = message(args[0]) if args else None
                if not n:
                    send("-ERR no such message")
                    continue
                with open(messages[n - 1][1], "rb") as f:
                    data = f.read()
                if command == "TOP":
                    head, _, body = data.replace(b"\r\n", b"\n").partition(b"\n\n")
                    keep = int(args[1]) if len(args) > 1 and args[1].isdigit() else 0
                    data = head + b"\n\n" + b"".join(l + b"\n" for l in body.split(b"\n")[:keep])
                send("+OK message follows")
                send(stuffed(data))
            elif command == "DELE":
                n = message(args[0]) if args else None
                if n:
                    deleted.add(n)
                    send("+OK marked")
                else:
                    send("-ERR no such message")
            elif command == "RSET":
                deleted.clear()
                send("+OK")
            elif command == "NOOP":
                send("+OK")
            else:
                send("-ERR unknown command")
            await writer.drain()
    except (ConnectionError, ssl.SSLError):
        return
    finally:
        writer.close()


async def serve(box, port, tls, port_file):
    server = await asyncio.start_server(lambda r, w: session(box, r, w), "127.0.0.1", port, ssl=tls)
    announce_port(port_file, port)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    server.close()


def main():
    port_file, cert, key, password_file = sys.argv[1:5]
    mailboxes = dict(arg.split("=", 1) for arg in sys.argv[5:])
    with open(password_file) as f:
        password = f.readline().rstrip("\n")
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
    asyncio.run(serve(Accounts(mailboxes, password), free_port(), tls, port_file))


if __name__ == "__main__":
    main()
