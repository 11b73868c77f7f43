#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes a post office of realistic size for the start-up measurement, in the
# program's byte format: <ID>.USR registry files (one quoted name, CR LF,
# Windows-1252), one directory per user, and for one user a mailbox of
# numbered EMAILnnn.YMM messages (four quoted fields, body quotes stored as
# byte 127); 999 uses every number a mailbox has. Names are German
# and English first and last names, umlauts included; the result is the same
# for the same arguments.
#   make_post_office.py DIR [--users 5000] [--messages 999] [--user MILLERJO]
import argparse
import os
import random

LAST = """Müller Schmidt Schneider Fischer Weber Meyer Wagner Becker Schulz Hoffmann Schäfer Koch Bauer
Richter Klein Wolf Schröder Neumann Schwarz Zimmermann Braun Krüger Hofmann Hartmann Lange Schmitt Werner
Schmitz Krause Meier Lehmann Schmid Schulze Maier Köhler Herrmann König Walter Mayer Huber Kaiser Fuchs
Peters Lang Scholz Möller Weiß Jung Hahn Schubert Vogel Friedrich Keller Günther Frank Berger Winkler Roth
Beck Lorenz Baumann Franke Albrecht Schuster Simon Ludwig Böhm Winter Kraus Martin Schumacher Krämer Vogt
Stein Jäger Otto Sommer Groß Seidel Heinrich Brandt Haas Schreiber Graf Schulte Dietrich Ziegler Kuhn Kühn
Pohl Engel Horn Busch Bergmann Thomas Voigt Sauer Arnold Wolff Pfeiffer Miller Smith Brown Taylor""".split()
FIRST = """Anna Maria Ursula Monika Petra Elisabeth Sabine Renate Helga Karin Brigitte Ingrid Erika Andrea
Gisela Claudia Susanne Gabriele Christa Christine Jürgen Peter Klaus Michael Wolfgang Thomas Andreas Hans
Werner Stefan Günter Uwe Frank Bernd Horst Dieter Manfred Karl Heinz Rainer Jörg Björn Lena Jörn Zoë
John Mary James Linda""".split()
SUBJECTS = """Besprechung am Montag|Protokoll der Sitzung|Urlaubsplanung Sommer|Rückfrage zur Rechnung
|Termin verschoben|Neue Preisliste|Kantine geschlossen|Druckerwartung im 2. Stock|Bitte um Rückruf
|Angebot Müller & Söhne|Geburtstag von Frau Weiß|Inventur Lager Süd|Schlüssel für Raum 114
|Re: Bestellung 4711|Korrektur der Zahlen für das dritte Quartal (bitte prüfen)|Kurz|Hallo""".replace(
    "\n", "").split("|")
WORDS = """der die das und ist nicht ein eine mit für auf bitte Termin Rechnung Woche Montag Büro Kollegen
Grüße Angebot prüfen morgen heute Liste Anlage Frage gerne danke schön Größe Übersicht""".split()


def make_id(first, last, taken):
    base = "".join(c for c in (last[:6] + first[:2]).upper() if c.isascii() and c.isalpha()) or "U"
    ident, n = base[:8], 1
    while ident in taken:
        n += 1
        ident = base[: 8 - len(str(n))] + str(n)
    taken.add(ident)
    return ident


def record(*fields):
    return (",".join('"' + f + '"' for f in fields) + "\r\n").encode("cp1252")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("dir")
    p.add_argument("--users", type=int, default=5000)
    p.add_argument("--messages", type=int, default=999)
    p.add_argument("--user", default="MILLERJO")
    a = p.parse_args()
    rnd = random.Random(11)
    os.makedirs(a.dir, exist_ok=True)

    taken = {a.user}
    ids = [a.user]
    users = [(a.user, "Miller, John")]
    while len(users) < a.users:
        first, last = rnd.choice(FIRST), rnd.choice(LAST)
        ident = make_id(first, last, taken)
        users.append((ident, f"{last}, {first}"))
        ids.append(ident)
    for ident, name in users:
        with open(os.path.join(a.dir, ident + ".USR"), "wb") as f:
            f.write(record(name))
        os.makedirs(os.path.join(a.dir, ident), exist_ok=True)

    box = os.path.join(a.dir, a.user)
    for n in range(1, a.messages + 1):
        date = f"{rnd.randint(1, 28):02d}-{rnd.randint(1, 12):02d}-{rnd.choice([95, 96, 26]):02d}"
        lines = [" ".join(rnd.choice(WORDS) for _ in range(rnd.randint(4, 14))) for _ in range(rnd.randint(2, 40))]
        body = "\r\n".join(lines).replace('"', "\x7f")
        with open(os.path.join(box, f"EMAIL{n:03d}.YMM"), "wb") as f:
            f.write(record(date, rnd.choice(ids), rnd.choice(SUBJECTS), body))


if __name__ == "__main__":
    main()
