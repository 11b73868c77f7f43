#!/bin/bash
# SPDX-License-Identifier: MIT
# parcelo-admin list against mblaze's mscan: one mailbox of 999 messages,
# once as a Parcelo post office (5000 registry files, the user's directory
# with EMAIL001.YMM to EMAIL999.YMM, a few attached files beside them) and
# once as a Maildir holding the same 999 messages with the same senders,
# subjects, dates and bodies. Both tools print one line per message (date,
# sender, subject); each is run RUNS times, interleaved, and the median wall
# times and their ratio are printed. Nothing here decides a test.
#
#   bench/admin_list_vs_mscan.sh [PATH/TO/parcelo-admin] [RUNS]
set -euo pipefail

tool=${1:-build/src/parcelo-admin}
runs=${2:-21}
command -v mscan >/dev/null || { echo "mscan (package mblaze) is not installed" >&2; exit 2; }
[ -x "$tool" ] || { echo "no parcelo-admin at $tool" >&2; exit 2; }
tool=$(realpath "$tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
post=$work/post
maildir=$work/Maildir
mkdir -p "$post" "$maildir"/{cur,new,tmp} "$work/mblaze"
: > "$work/mblaze/seq"

python3 - "$post" "$maildir" <<'EOF'
import os, random, sys
post, maildir = sys.argv[1], sys.argv[2]
rng = random.Random(11)
first = ["Anna", "Bernd", "Claudia", "Dieter", "Eva", "Frank", "Gisela", "Hans", "Ingrid", "Jürgen",
         "Karin", "Lars", "Monika", "Norbert", "Petra", "Ralf", "Sabine", "Thomas", "Ute", "Werner"]
last = ["Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz",
        "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder", "Neumann"]
users = []
for n in range(5000):
    uid = "U%04d" % n
    name = "%s, %s" % (rng.choice(last), rng.choice(first))
    users.append((uid, name))
    with open(os.path.join(post, uid + ".USR"), "wb") as f:
        f.write(('"%s"\r\n' % name).encode("cp1252"))
owner = users[0][0]
box = os.path.join(post, owner)
os.mkdir(box)
for uid, _ in users[1:40]:
    os.mkdir(os.path.join(post, uid))
senders = users[1:40]
topics = ["Besprechung am Montag", "Re: Urlaubsplanung", "Protokoll der Sitzung", "Rechnung Nr. %d",
          "Angebot für die Kantine", "Druckerpatronen bestellt", "Wer hat den Schlüssel?", "Geburtstag von %s",
          "Änderung der Öffnungszeiten", "Bericht Quartal %d", "Fw: Netzwerkwartung am Wochenende",
          "Mittagessen?", "Kundentermin verschoben", "Neue Telefonliste", "Bitte um Rückruf"]
words = ("der die das und ist nicht ein zu den mit von für auf dem sich des Termin Bericht Kunde Woche bitte "
         "heute morgen Büro Liste Datei Drucker Besprechung Urlaub Rechnung Angebot Projekt").split()
def body():
    lines = []
    for _ in range(rng.choice([3, 5, 8, 12, 20, 40, 120])):
        lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(4, 12))))
    return "\r\n".join(lines)
for n in range(1, 1000):
    uid, name = rng.choice(senders)
    topic = rng.choice(topics)
    if "%d" in topic:
        topic = topic % rng.randint(1, 999)
    elif "%s" in topic:
        topic = topic % rng.choice(first)
    day, month, year = rng.randint(1, 28), rng.randint(1, 12), rng.choice([95, 96])
    text = body()
    if n % 50 == 0:
        fname = "BERICHT%d.TXT" % (n // 50)
        text += "\r\n\r\n(Verbundene Datei: %s)" % fname
        with open(os.path.join(box, fname), "wb") as f:
            f.write(os.urandom(20000))
    with open(os.path.join(box, "EMAIL%03d.YMM" % n), "wb") as f:
        f.write(('"%02d-%02d-%02d","%s","%s","%s"\r\n' % (day, month, year, uid, topic,
                                                         text.replace('"', '\x7f'))).encode("cp1252"))
    first_name = name.split(", ")[1]
    last_name = name.split(", ")[0]
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    mail = ("From: %s %s <%s@parcelo.example>\n"
            "To: %s@parcelo.example\n"
            "Subject: %s\n"
            "Date: %02d %s 19%02d 10:%02d:00 +0100\n"
            "Message-ID: <%d.%s@parcelo.example>\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n%s\n") % (first_name, last_name, uid.lower(), owner.lower(), topic, day, months[month - 1], year,
                         n % 60, n, uid, text.replace("\r\n", "\n"))
    with open(os.path.join(maildir, "cur", "8%08d.M%dP1.bench:2,S" % (n, n)), "wb") as f:
        f.write(mail.encode("utf-8"))
EOF

export PARCELO_DRIVES="P=$post" EMAH='P:\' MBLAZE="$work/mblaze" MBLAZE_PAGER=cat
owner=U0000
[ "$("$tool" list "$owner" | wc -l)" = 999 ] || { echo "parcelo-admin list did not list 999 messages" >&2; exit 1; }
[ "$(mscan -f '%d %f %s' "$maildir" | wc -l)" = 999 ] || { echo "mscan did not list 999 messages" >&2; exit 1; }

# Milliseconds of one run, its output thrown away.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

admin_times=() mscan_times=() admin_start=() mscan_start=()
mkdir -p "$work/empty"/{cur,new,tmp}
"$tool" list "$owner" >/dev/null # warm the cache for both
mscan -f '%d %f %s' "$maildir" >/dev/null
for ((i = 0; i < runs; i++)); do
    admin_times+=("$(elapsed "$tool" list "$owner")")
    mscan_times+=("$(elapsed mscan -f '%d %f %s' "$maildir")")
    # What starting the process alone costs: the tool loads QtCore and the
    # libraries it needs, mscan only the C library.
    admin_start+=("$(elapsed "$tool" --help)")
    mscan_start+=("$(elapsed mscan -f '%d %f %s' "$work/empty")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
admin=$(median "${admin_times[@]}")
mscan=$(median "${mscan_times[@]}")
admin0=$(median "${admin_start[@]}")
mscan0=$(median "${mscan_start[@]}")
awk -v a="$admin" -v m="$mscan" -v a0="$admin0" -v m0="$mscan0" -v n="$runs" 'BEGIN {
    printf "999 messages, %d runs each, interleaved; median wall time\n", n
    printf "parcelo-admin list  %8.2f ms   (start alone, --help: %.2f ms)\n", a / 1000, a0 / 1000
    printf "mscan               %8.2f ms   (start alone, empty Maildir: %.2f ms)\n", m / 1000, m0 / 1000
    printf "the 999 messages    %8.2f ms against %.2f ms\n", (a - a0) / 1000, (m - m0) / 1000
    printf "ratio parcelo-admin list / mscan  %.2f\n", a / m
}'
