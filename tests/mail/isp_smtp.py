#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The provider's SMTP server, for the internet mail test: an aiosmtpd server
# on 127.0.0.1 that keeps every message it accepts as one file in a
# directory, and refuses with 550 every recipient whose local part begins
# with "refused". It picks a free port itself and writes it to PORT_FILE
# once it listens, then runs until SIGTERM.
#
#   isp_smtp.py MAILDIR PORT_FILE CERT KEY LOGIN PASSWORD_FILE
#
# As a provider's submission port does, it takes mail only after STARTTLS
# (with the certificate CERT and its key KEY) and AUTH as LOGIN with the
# password that PASSWORD_FILE holds (its first line), so that the guide's
# TLS and password lines are what carries the mail. The password is read
# from a file, never from the command line, where every user could see it;
# a wrong one is refused with 535 and counted in MAILDIR/auth-failures.
#
# Each kept message is MAILDIR/NNNN.eml: an "X-Envelope-From:" line, one
# "X-Envelope-To:" line for each recipient, then the bytes as received.
import asyncio
import hmac
import os
import signal
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from local_server import announce_port, free_port


class Keeper:
    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected: no such mailbox" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "X-Envelope-From: %s\r\n" % envelope.mail_from
        head += "".join("X-Envelope-To: %s\r\n" % rcpt for rcpt in envelope.rcpt_tos)
        final = os.path.join(self.maildir, "%04d.eml" % self.count)
        temporary = final + ".tmp"
        with open(temporary, "wb") as f:
            f.write(head.encode("ascii") + envelope.original_content)
        os.rename(temporary, final)
        return "250 2.0.0 kept as %04d" % self.count


class Authenticator:
    def __init__(self, maildir, login, password):
        self.maildir = maildir
        self.login = login.encode()
        self.password = password.encode()
        self.failures = 0

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if (
            isinstance(auth_data, LoginPassword)
            and hmac.compare_digest(auth_data.login, self.login)
            and hmac.compare_digest(auth_data.password, self.password)
        ):
            return AuthResult(success=True, auth_data=auth_data)
        self.failures += 1
        with open(os.path.join(self.maildir, "auth-failures.tmp"), "w") as f:
            f.write("%d\n" % self.failures)
        os.rename(os.path.join(self.maildir, "auth-failures.tmp"), os.path.join(self.maildir, "auth-failures"))
        return AuthResult(success=False, handled=False)


def main():
    maildir, port_file, cert, key, login, password_file = sys.argv[1:7]
    with open(password_file) as f:
        password = f.readline().rstrip("\n")
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
    port = free_port()
    controller = Controller(
        Keeper(maildir),
        hostname="127.0.0.1",
        port=port,
        tls_context=tls,
        require_starttls=True,
        auth_required=True,
        auth_require_tls=True,
        authenticator=Authenticator(maildir, login, password),
    )
    controller.start()
    announce_port(port_file, port)
    stop = asyncio.Event()
    loop = asyncio.new_event_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    loop.run_until_complete(stop.wait())
    controller.stop()


if __name__ == "__main__":
    main()
