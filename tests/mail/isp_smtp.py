#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The provider's SMTP server, for the internet mail test: an aiosmtpd server
# on 127.0.0.1 that keeps every message it accepts as one file in a
# directory, and refuses with 550 every recipient whose local part begins
# with "refused". It picks a free port itself and writes it to PORT_FILE
# once it listens, then runs until SIGTERM.
#
#   isp_smtp.py MAILDIR PORT_FILE
#
# Each kept message is MAILDIR/NNNN.eml: an "X-Envelope-From:" line, one
# "X-Envelope-To:" line for each recipient, then the bytes as received.
import asyncio
import os
import signal
import socket
import sys

from aiosmtpd.controller import Controller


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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    maildir, port_file = sys.argv[1], sys.argv[2]
    port = free_port()
    controller = Controller(Keeper(maildir), hostname="127.0.0.1", port=port)
    controller.start()
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.rename(port_file + ".tmp", port_file)
    stop = asyncio.Event()
    loop = asyncio.new_event_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    loop.run_until_complete(stop.wait())
    controller.stop()


if __name__ == "__main__":
    main()
