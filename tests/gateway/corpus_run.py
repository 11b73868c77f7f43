#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Mail that no one here wrote: every message of Python's own e-mail test
# suite (Debian's libpython3.11-testsuite) goes through the built
# `parcelo-gateway deliver`, as a process, into a post office of its own.
# Each must be delivered or refused with EX_DATAERR (65) within a time limit;
# one that is delivered must leave a record that reads back as the store
# writes records and attachment files that its notes name, and one that is
# refused must leave the mailbox empty. For a table of them, chosen for their
# MIME shapes, Python's `email` package reads the same message as an
# independent reader and says what should have arrived: the decoded subject,
# the text of the text/plain parts, the attachments' names and bytes.
# Prints the figures (delivered, refused, by shape) at the end.
#   corpus_run.py GATEWAY ADMIN
# Exits 77 (skipped) where the corpus is not installed.
import email
import email.policy
import glob
import os
import subprocess
import sys
import tempfile
import unicodedata

CORPUS = "/usr/lib/python3.11/test/test_email/data"
EX_DATAERR = 65
TIME_LIMIT = 30  # seconds for one message
LONGEST_SUBJECT = 32767

# Chosen for their shapes; each one's record and files are compared with
# what Python's reader makes of it ("text:" compares the text alone).
TABLE = {
    "msg_01.txt": "plain",
    "msg_07.txt": "attachment, base64 image",
    "msg_10.txt": "quoted-printable and base64 text, latin-1",
    "msg_12.txt": "nested multipart, iso-8859-2/3 and koi8-r",
    "msg_13.txt": "nested multipart, attachment",
    # The only multipart/alternative of the corpus nests it under the same
    # boundary as its parent: the two readers agree on its text, not on its
    # parts.
    "msg_15.txt": "text: multipart/alternative, quoted-printable, broken nesting",
    "msg_22.txt": "two image attachments",
    "msg_26.txt": "application attachment, disposition name",
    "msg_40.txt": "html only",
    "msg_44.txt": "two attachments of one name",
    "msg_45.txt": "multipart/signed",
    "msg_46.txt": "message/rfc822, iso-8859-15",
}

failures = []


def fail(name, what):
    failures.append(f"{name}: {what}")
    print(f"FAIL {name}: {what}")


def cp1252(text):
    # The store's repertoire: a character Windows-1252 lacks becomes its
    # compatibility decomposition where that is in it, else "?".
    out = []
    for ch in text:
        try:
            ch.encode("cp1252")
            out.append(ch)
            continue
        except UnicodeEncodeError:
            pass
        kept = ""
        for d in unicodedata.normalize("NFKD", ch):
            if unicodedata.category(d) == "Mn":
                continue
            try:
                d.encode("cp1252")
                kept += d
            except UnicodeEncodeError:
                pass
        out.append(kept or "?")
    return "".join(out)


def one_line(text):
    text = "".join(" " if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)
    return " ".join(text.split())


def record_text(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    text = "".join("?" if (ord(c) < 0x20 and c not in "\t\n") or ord(c) == 0x7F else c for c in text)
    return cp1252(text.rstrip("\n ")).replace("\n", "\r\n")


def shape(msg):
    """One word for the message's MIME shape, the most telling first."""
    if msg.defects or any(p.defects for p in msg.walk()):
        return "broken"
    types = [p.get_content_type() for p in msg.walk()]
    encodings = {str(p.get("content-transfer-encoding", "")).lower() for p in msg.walk()}
    charsets = {p.get_content_charset() for p in msg.walk()} - {None, "us-ascii"}
    if "message/rfc822" in types:
        return "message/rfc822"
    if sum(t.startswith("multipart/") for t in types) > 1:
        return "nested multipart"
    if any(is_attachment(p) for p in msg.walk() if not p.is_multipart()):
        return "attachments"
    if "multipart/alternative" in types:
        return "multipart/alternative"
    if msg.is_multipart():
        return "multipart"
    if "base64" in encodings:
        return "base64"
    if "quoted-printable" in encodings:
        return "quoted-printable"
    if charsets:
        return "charset"
    return "plain"


def is_attachment(part):
    return part.get_content_disposition() == "attachment" or part.get_filename() is not None


def expected(msg):
    """What the gateway should deliver: subject, text, [(name, bytes or message)]."""
    plain, html, attachments = [], [], []

    def walk(part):
        if part.get_content_type() == "message/rfc822":
            attachments.append(("eml", part.get_payload(0)))
            return
        if part.is_multipart():
            for sub in part.iter_parts():
                walk(sub)
            return
        if not is_attachment(part) and part.get_content_maintype() == "text":
            (html if part.get_content_subtype() == "html" else plain).append(part.get_content())
            return
        name = part.get_filename() or "anhang." + part.get_content_subtype()
        attachments.append((name, part.get_payload(decode=True) or b""))

    walk(msg)
    subject = cp1252(one_line(str(msg.get("subject", "") or ""))[:LONGEST_SUBJECT])
    text = "\n\n".join(plain) if plain else None
    return subject, text, bool(html), attachments


def read_record(path):
    """The four fields of a record as the store writes it, or None."""
    data = open(path, "rb").read()
    if not data.endswith(b'"\r\n') or not data.startswith(b'"'):
        return None
    pieces = data[:-2].split(b'"')
    if len(pieces) != 9 or pieces[0] or pieces[8] or any(pieces[i] != b"," for i in (2, 4, 6)):
        return None
    date, sender, subject, body = (pieces[i].decode("cp1252", errors="replace") for i in (1, 3, 5, 7))
    return date, sender, subject, body.replace("\x7f", '"')


def make_post_office(root, admin):
    env = dict(os.environ, EMAH=root)
    for uid, name in (("ANNA", "Schmidt, Anna"), ("POST", "Internet, Post")):
        subprocess.run([admin, "register", uid, name], env=env, check=True, capture_output=True, timeout=60)
    conf = os.path.join(root, "..", "gateway.conf")
    with open(conf, "w") as f:
        f.write("domain = buero.example\ngateway-user = POST\n")
    return env, conf


def deliver(gateway, env, conf, data):
    return subprocess.run([gateway, "--config", conf, "deliver", "--to", "anna@buero.example"], input=data,
                          env=env, capture_output=True, timeout=TIME_LIMIT)


def check_delivered(name, mailbox, msg, compare):
    files = sorted(os.listdir(mailbox))
    records = [f for f in files if f.upper().startswith("EMAIL") and f.upper().split(".")[-1].startswith("Y")]
    if len(records) != 1:
        fail(name, f"delivered, but the mailbox holds {files}")
        return
    fields = read_record(os.path.join(mailbox, records[0]))
    if fields is None:
        fail(name, "the record does not read back as four quoted fields")
        return
    _, sender, subject, body = fields
    if sender != "POST":
        fail(name, f"sender {sender!r}")
    lines = body.split("\r\n")
    if len(lines) < 4 or not (lines[0].startswith("Von: ") and lines[1].startswith("An: ")
                              and lines[2].startswith("Datum: ") and lines[3] == ""):
        fail(name, f"the text does not begin with Von/An/Datum and a blank line: {lines[:4]!r}")
        return
    if "\r" in body.replace("\r\n", "") or "\n" in body.replace("\r\n", ""):
        fail(name, "a line end other than CR LF")
    if any(ord(c) < 0x20 and c not in "\t\r\n" for c in body + subject):
        fail(name, "a control character in the record")
    notes = [line[len("(Verbundene Datei: "):-1] for line in lines if line.startswith("(Verbundene Datei: ")]
    attached = [f for f in files if f not in records]
    if sorted(n.upper() for n in notes) != sorted(f.upper() for f in attached):
        fail(name, f"notes {notes} but files {attached}")
    if not compare:
        return
    compare = "text" if compare.startswith("text:") else "all"

    want_subject, want_text, have_html, want_attachments = expected(msg)
    if subject != want_subject:
        fail(name, f"subject {subject!r}, Python reads {want_subject!r}")
    text = "\r\n".join(lines[4:])
    # The notes are the last paragraphs.
    first_note = text.find("(Verbundene Datei: ") if notes else -1
    if first_note >= 0:
        text = text[:first_note].removesuffix("\r\n\r\n")
    if want_text is not None and text != record_text(want_text):
        fail(name, f"text {text[:300]!r}\nPython reads {record_text(want_text)[:300]!r}")
    if want_text is None and not have_html and text:
        fail(name, f"text {text[:100]!r} where Python reads none")
    if compare == "text":
        return
    from_addr = msg.get("from")
    if from_addr is not None and from_addr.addresses and from_addr.addresses[0].addr_spec not in lines[0]:
        fail(name, f"{lines[0]!r} lacks {from_addr.addresses[0].addr_spec}")
    if len(want_attachments) != len(notes):
        fail(name, f"{len(notes)} attachments, Python reads {len(want_attachments)}")
        return
    taken = set()
    for note, (want_name, want) in zip(notes, want_attachments):
        saved = next(f for f in attached if f.upper() == note.upper())
        got = open(os.path.join(mailbox, saved), "rb").read()
        if want_name == "eml":
            inner = email.message_from_bytes(got, policy=email.policy.default)
            if not saved.lower().endswith(".eml") or str(inner["subject"]) != str(want["subject"]):
                fail(name, f"{saved}: subject {inner['subject']!r}, Python reads {want['subject']!r}")
            body_got, body_want = inner.get_body(("plain",)), want.get_body(("plain",))
            if (body_got is None) != (body_want is None) or (
                    body_got is not None and body_got.get_content().strip() != body_want.get_content().strip()):
                fail(name, f"{saved}: the forwarded message's text differs")
            continue
        stem, dot, ext = want_name.rpartition(".")
        n, candidate = 1, want_name
        while candidate.upper() in taken:
            n += 1
            candidate = f"{stem}-{n}.{ext}"
        taken.add(candidate.upper())
        if saved != candidate:
            fail(name, f"attachment saved as {saved!r}, Python names it {candidate!r}")
        if got != want:
            fail(name, f"{saved}: {len(got)} bytes differ from Python's {len(want)}")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: corpus_run.py GATEWAY ADMIN")
    gateway, admin = sys.argv[1:]
    messages = sorted(glob.glob(os.path.join(CORPUS, "msg_*.txt")))
    if not messages:
        print(f"SKIP: no messages in {CORPUS} (Debian package libpython3.11-testsuite is not installed)")
        return 77
    missing = set(TABLE) - {os.path.basename(m) for m in messages}
    if missing:
        fail("table", f"not in the corpus: {sorted(missing)}")
    figures = {}
    names = {os.path.basename(m) for m in messages}
    for path in messages:
        name = os.path.basename(path)
        data = open(path, "rb").read()
        msg = email.message_from_bytes(data, policy=email.policy.default)
        kind = shape(msg)
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "post")
            os.mkdir(root)
            env, conf = make_post_office(root, admin)
            try:
                r = deliver(gateway, env, conf, data)
            except subprocess.TimeoutExpired:
                fail(name, f"no answer within {TIME_LIMIT} s")
                continue
            mailbox = os.path.join(root, "ANNA")
            if r.returncode == 0:
                outcome = "delivered"
                check_delivered(name, mailbox, msg, TABLE.get(name, ""))
            elif r.returncode == EX_DATAERR:
                outcome = "refused"
                if os.listdir(mailbox):
                    fail(name, f"refused, but the mailbox holds {os.listdir(mailbox)}")
                if name in TABLE:
                    fail(name, f"refused: {r.stderr.decode(errors='replace').strip()}")
            else:
                outcome = f"exit {r.returncode}"
                fail(name, f"exit status {r.returncode}: {r.stderr.decode(errors='replace').strip()}")
        figures.setdefault(kind, {}).setdefault(outcome, 0)
        figures[kind][outcome] += 1
        print(f"{name}: {outcome} ({kind}{', compared with Python' if name in TABLE else ''})")

    print("\nshape                    delivered  refused  other")
    totals = [0, 0, 0]
    for kind in sorted(figures):
        f = figures[kind]
        row = [f.get("delivered", 0), f.get("refused", 0)]
        row.append(sum(f.values()) - sum(row))
        totals = [a + b for a, b in zip(totals, row)]
        print(f"{kind:24} {row[0]:9} {row[1]:8} {row[2]:6}")
    print(f"{'all ' + str(len(messages)):24} {totals[0]:9} {totals[1]:8} {totals[2]:6}")
    failed = {f.split(":")[0] for f in failures}
    print(f"{len(messages) - len(failed & names)} passed, {len(failed & names)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
