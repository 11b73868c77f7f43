#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the hand-made seeds of every fuzz target into DIR/<target>/ (one file
# per seed): the files as the program writes them, and the near misses that a
# shared directory holds after a cut copy, a foreign editor or a planted file
# (cut records, doubled quotes, CR without LF, huge numbers, bytes outside the
# code page). scripts/fuzz.sh --seeds merges them into fuzz/corpus/.
#   fuzz/seeds.py DIR
# Each input starts with the control bytes its target's header describes.
import os
import sys

CRLF = b"\r\n"


def quoted(*fields):
    return b",".join(b'"' + f + b'"' for f in fields) + CRLF


def message(date, sender, subject, body):
    return quoted(date, sender, subject, body.replace(b'"', b"\x7f"))


MESSAGES = [
    message(b"07-03-95", b"MARY", b"Hallo", b"Zeile 1\r\nZeile 2"),
    message(b"24-12-95", b"JOHN", b"Gr\xfc\xdfe aus M\xfcnchen", b'Er sagte "ja", dann\r\n\r\nnichts mehr.'),
    message(b"01-01-00", b"BERND", b"", b""),
    message(b"31-12-99", b"ANNA", b"Re: Re: Urlaub", b"\x80 100,- \x84so\x93 \x96 gut\r\n" * 20),
]
NEAR_MESSAGES = [
    b'"07-03-95","MARY","Hallo","Zeile 1\r\nZei',  # cut inside the body
    b'"07-03-95","MARY","Hal',  # cut inside the subject
    b'"07-03-95","MARY",""Hallo"","doppelt ""zitiert"""\r\n',  # doubled quotes
    b'"07-03-95"\r"MARY"\r"Hallo"\r"Zeile 1\rZeile 2"\r',  # CR without LF
    b'"07-03-95"\n"MARY"\n"Hallo"\n"Zeile"\n',  # LF without CR
    b"07-03-95,MARY,Hallo,ohne Anf\xfchrungszeichen\r\n",  # bare fields
    b'  "07-03-95"  ,  "MARY" x,"Hallo"  y  ,"Text"  \r\n',  # blanks and text around quotes
    b'"07-03-95","MARY","\x81\x8d\x8f\x90\x9d","\x00\x01\x1a\xff\xfe"\r\n',  # bytes outside the code page
    b"\r\n\r\n\r\n" + message(b"07-03-95", b"MARY", b"Leerzeilen", b"davor"),
    b'"' + b"9" * 300 + b'","MARY","Hallo","Text"\r\n',  # a huge date
    b'"07-03-95","MARY","Hallo","' + b"x" * 1000 + b"\r\n",  # long body, no closing quote
    b"07-03-95,MARY,Hallo," + b"y" * 600 + b'"\r\n',  # long bare body ending in a quote
]


def records():
    seeds = []
    # Plain reads: bits 0-2 the field count less one, bits 5-7 the chunk size.
    for i, m in enumerate(MESSAGES + NEAR_MESSAGES):
        seeds.append(bytes([3 | (i % 8) << 5]) + m)
        seeds.append(bytes([2 | ((i + 3) % 8) << 5]) + m)
    for other in (quoted(b"M\xfcller, Anna"), b"65,66,67,32,32,32,32,32\r\n", quoted(*[b"-1"] * 11)):
        seeds.append(bytes([7]) + other)
        seeds.append(bytes([0 | 1 << 5]) + other)
    # The view: bit 4, the bound in the next byte.
    for i, m in enumerate(MESSAGES + NEAR_MESSAGES):
        for limit in (0, 1, 7, 16, 255):
            seeds.append(bytes([16 | (i % 8) << 5, limit]) + m)
    return seeds


def registry():
    names = [
        quoted(b"Miller, John"),
        quoted(b"M\xfcller-L\xfcdenscheid, Anna-Katharina"),  # longer than the list's 22 columns
        quoted(b"Becker, Bernd   "),  # trailing blanks
        quoted(b""),  # an empty name: an entry, registers again
        b"",  # an empty file
        b'"Miller, Jo',  # cut
        b'""Miller""\r\n',  # doubled quotes
        b'"Miller\rJohn"\r',  # CR without LF
        b"Miller, John\r\n",  # bare
        quoted(b"\x81\x8d\x8f\x90\x9d\x00\xff"),
        quoted(b"9" * 200),
    ]
    stems = [
        b"",  # "JOHN" (no stem bytes)
        b"MARY",
        b"ABCDEFGH",  # eight characters: the longest id
        b"ABCDEFGHI",  # nine: too long
        b"C:/tmp/x/evil",  # a name holding backslashes and a drive (/ stands for \)
        b"..",
        b"A B",
        b"a*b?",
        b"\xc3\x84RGER",  # UTF-8 in the host's name
        b"\xff\xfe",  # no valid UTF-8
        b"\x00\x1f",
    ]
    seeds = []
    for i, stem in enumerate(stems):
        for j, name in enumerate(names):
            if (i + j) % 3 and stem:
                continue  # every name once with JOHN, the rest spread over the stems
            flags = (16 if (i + j) % 2 else 0) | (32 if j % 4 == 3 else 0)
            seeds.append(bytes([len(stem) | flags]) + stem + name)
    seeds.append(bytes([64]) + quoted(b"Niemand"))  # the empty stem: ".USR"
    return seeds


def options():
    files = [
        quoted(b"-1", b"-1", b" 0", b" 0", b"", b" 0", b"", b"", b" 0", b" 2", b""),
        quoted(b" 0", b" 0", b" 0", b" 0", b"", b" 0", b"", b"", b" 0", b" 0", b""),
        quoted(b"-1", b"-1", b"-1", b"-1", b"", b"-1", b"", b"", b"-1", b" 4", b""),
        b"-1,0,0,-1,,0,,,0,2,\r\n",  # bare fields
        quoted(b"-0.6", b" 0.4", b"1", b" 0", b"", b"0", b"", b"", b"0", b"2.5", b""),  # rounded
        quoted(b"-1x", b"ja", b"", b" 0", b"", b" 0", b"", b"", b" 0", b" 4 blau", b""),  # text
        quoted(b"1e400", b"0", b"0", b"0", b"", b"0", b"", b"", b"0", b"1", b""),  # too large for a double
        quoted(b"0", b"0", b"0", b"0", b"", b"0", b"", b"", b"0", b"99999999999", b""),  # too large for an int
        quoted(b"0", b"0", b"0", b"0", b"", b"0", b"", b"", b"0", b"-2147483648", b""),
        quoted(b"\xa00", b"\t-1", b"\x0c1", b"+1", b"", b".5", b"", b"", b"1.", b" 9", b""),  # odd blanks, signs
        quoted(b"-1", b"-1", b" 0", b" 0", b"", b" 0", b"", b"", b" 0", b" 2"),  # ten fields only
        b'"-1","-1"," 0"," 0","","',  # cut
        b'""-1"",""0"",,,,,,,,,\r\n',  # doubled quotes
        b'"-1"\r"-1"\r" 0"\r" 0"\r""\r" 0"\r""\r""\r" 0"\r" 2"\r""\r',  # CR without LF
        quoted(b"\x81", b"\x8d", b"\x8f", b"\x90", b"\x9d", b"\xff", b"", b"", b"\x00", b"\x80", b""),
    ]
    return [bytes([(i * 37) & 0xFF]) + f for i, f in enumerate(files)]


def password_file(text, pad=b"32"):
    codes = [str(c).encode() for c in text] + [pad] * (8 - len(text))
    return b",".join(codes) + CRLF


def password():
    return [
        password_file(b"Geheim12"),
        password_file(b"ABC"),
        password_file(b""),
        quoted(b"83", b"69", b"67", b"82", b"69", b"84", b"32", b"32"),
        b" 65 , 66 ,  67,32,32,32,32,32\r\n",  # padded with blanks
        password_file(b"\x81\x8d\xa0\x85\xff"),  # undefined codes, a no-break space, an ellipsis
        password_file(b" A B "),  # blanks inside and at both ends
        b"65,66,67,32,32,32,32\r\n",  # seven fields
        b"65,66,67,256,32,32,32,32\r\n",  # a code too large
        b"65,-1,67,32,32,32,32,32\r\n",  # a negative code
        b"65,99999999999999999999,67,32,32,32,32,32\r\n",  # a huge number
        b"65,66,6",  # cut
        b"65\r66\r67\r32\r32\r32\r32\r32\r",  # CR without LF
        b'""65"",66,67,32,32,32,32,32\r\n',  # doubled quotes
        b"0x41,+66,1e2,32,32,32,32,32\r\n",  # forms that are no plain code
        b"\x81\x82,66,67,32,32,32,32,32\r\n",
    ]


def gateway():
    # Internet messages in the shapes deliver refuses or has to mend: nesting
    # past the depth limit, forwarded messages, encoded words and names,
    # broken encodings, names that reach out of the mailbox.
    head = b"From: Bob <bob@example.com>\nTo: anna@buero.example\nDate: Mon, 6 Mar 1995 09:00:00 +0100\n"
    deep = head + b"Subject: tief\nMIME-Version: 1.0\n"
    for i in range(70):
        deep += b"Content-Type: multipart/mixed; boundary=b%d\n\n--b%d\n" % (i, i)
    forwarded = head + b"Subject: weiter\nMIME-Version: 1.0\n" + b"Content-Type: message/rfc822\n\nSubject: x\n" * 70
    names = head + b"Subject: Namen\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=n\n\n--n\n\nText\n"
    for d in (b'filename="../../x.txt"', b'filename="..\\\\A\\\\b.YMM"', b"filename*=UTF-8''%C2%B5%01.txt",
              b'filename="=?UTF-8?B?w5xiZXJzaWNodC54bHN4?="', b'filename="...."', b'filename=""'):
        names += b"--n\nContent-Disposition: attachment; " + d + b"\nContent-Transfer-Encoding: base64\n\nQUJD\n"
    names += b"--n--\n"
    return [
        deep + b"\nboden\n",
        forwarded + b"\nboden\n",
        names,
        head + b"Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= =?UTF-8?B?!!!?= =?X-NONE?Q?a?=\nMIME-Version: 1.0\n"
        b"Content-Type: text/plain; charset=x-none\nContent-Transfer-Encoding: quoted-printable\n\na=ZZ=\n=E4\n",
        head + b"Subject: Html\nMIME-Version: 1.0\nContent-Type: text/html; charset=UTF-8\n\n"
        b"<p>Erster &amp; <b>fett</b></p><script>x</script>\xe2\x80\x83\xcb\x98\n",
    ]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: seeds.py DIR")
    for target, seeds in (("records", records()), ("registry", registry()), ("options", options()),
                          ("password", password()), ("gateway", gateway())):
        out = os.path.join(sys.argv[1], target)
        os.makedirs(out, exist_ok=True)
        for i, seed in enumerate(seeds):
            with open(os.path.join(out, "seed-%03d" % i), "wb") as f:
                f.write(seed)


if __name__ == "__main__":
    main()
