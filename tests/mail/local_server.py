# SPDX-License-Identifier: MIT
# What the internet mail test's servers (isp_smtp.py, pop3_mailbox.py) share:
# a free port on 127.0.0.1, and telling it to the test once the server
# listens (a file written whole, then renamed, so that the test never reads
# half a number).
import os
import socket


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def announce_port(port_file, port):
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.rename(port_file + ".tmp", port_file)
