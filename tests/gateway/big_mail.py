#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A message of 100 MB through the built `parcelo-gateway deliver`, written
# into its standard input through a pipe a megabyte at a time, as an MTA
# hands it over: it must be refused with EX_DATAERR, deliver nothing, and
# never hold the whole message in memory. The gateway's peak memory
# (ru_maxrss of the child) is compared with that of a small message's
# delivery: with the default limit (25 MB) it may grow by the limit and
# what reading it costs, never by the message; with a limit of 1 MB, by a
# few megabytes at most. The message is made as it is written, so that this
# script's own memory (which a child shares until it starts the program)
# stays small. Under AddressSanitizer, whose shadow memory and quarantine
# decide the peak, the peak is printed and not compared.
#   big_mail.py GATEWAY ADMIN
import os
import subprocess
import sys
import tempfile

EX_DATAERR = 65
MB = 1024 * 1024


def chunks(total):
    head = b"From: bob@example.com\nTo: anna@buero.example\nSubject: gross\n\n"
    yield head
    line = b"x" * 76 + b"\n"
    block = line * (MB // len(line))
    sent = len(head)
    while sent < total:
        yield block
        sent += len(block)


def deliver(gateway, env, conf, pieces, extra=()):
    """Exit code and peak memory in kB of one delivery."""
    p = subprocess.Popen([gateway, "--config", conf, "deliver", "--to", "anna@buero.example", *extra],
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        for piece in pieces:
            p.stdin.write(piece)
        p.stdin.close()
    except BrokenPipeError:
        pass  # the gateway stopped reading: what an MTA sees of an MDA that refuses early
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, usage.ru_maxrss, err.decode(errors="replace").strip()


def sanitized(program):
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in linked


def main():
    gateway, admin = sys.argv[1:3]
    failed = 0
    compare_memory = not sanitized(gateway)
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "post")
        os.mkdir(root)
        env = dict(os.environ, EMAH=root)
        for uid, name in (("ANNA", "Schmidt, Anna"), ("POST", "Internet, Post")):
            subprocess.run([admin, "register", uid, name], env=env, check=True, capture_output=True)
        conf = os.path.join(tmp, "gateway.conf")
        with open(conf, "w") as f:
            f.write("domain = buero.example\ngateway-user = POST\n")
        mailbox = os.path.join(root, "ANNA")

        code, base, err = deliver(gateway, env, conf, [b"Subject: klein\n\nText\n"])
        if code != 0:
            print(f"FAIL: a small message: exit status {code}: {err}")
            return 1
        for f in os.listdir(mailbox):
            os.remove(os.path.join(mailbox, f))
        print(f"a small message: delivered, peak {base // 1024} MB")

        cases = [
            # (what, limit option, how much the peak may exceed the small message's)
            ("100 MB, default limit of 25 MB", [], 25 * MB // 1024 * 2 + 16 * 1024),
            ("100 MB, limit of 1 MB", ["--max-size", str(MB)], 8 * 1024),
        ]
        for what, extra, allowed in cases:
            code, peak, err = deliver(gateway, env, conf, chunks(100 * MB), extra)
            grew = peak - base
            problems = []
            if code != EX_DATAERR:
                problems.append(f"exit status {code} ({err}), not {EX_DATAERR}")
            if os.listdir(mailbox):
                problems.append(f"the mailbox holds {sorted(os.listdir(mailbox))}")
            if compare_memory and grew > allowed:
                problems.append(f"peak memory grew by {grew // 1024} MB, more than {allowed // 1024} MB")
            print(f"{what}: exit status {code}, peak {peak // 1024} MB (+{grew // 1024} MB)"
                  + ("" if not problems else ": FAIL: " + "; ".join(problems)))
            failed += bool(problems)
            for f in os.listdir(mailbox):
                os.remove(os.path.join(mailbox, f))
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
