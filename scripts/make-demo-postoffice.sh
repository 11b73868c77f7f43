#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a small demo post office into DIR: three registered users (one with a
# comma name, "Miller, John"), messages in mailboxes and an archive, with
# umlauts (Windows-1252) and double quotes (stored as character 127 in bodies).
#   scripts/make-demo-postoffice.sh DIR
set -euo pipefail
dir=${1:?usage: make-demo-postoffice.sh DIR}
mkdir -p "$dir"
cd "$dir"

# A registry file: the name as one quoted field, CR LF.
user() { # id name
    printf '"%b"\r\n' "$2" >"$1.USR"
    mkdir -p "$1"
}
# A message record: "date","sender","subject","body" CR LF. Bodies use \r\n
# between lines and \x7f where the text has a double quote.
message() { # user file date sender subject body
    printf '"%s","%s","%b","%b"\r\n' "$3" "$4" "$5" "$6" >"$1/$2"
}

user JOHN 'Miller, John'
user ANNA 'M\xfcller, Anna'
user BERND 'B\xe4cker, Bernd'

message JOHN EMAIL001.YMF 02-11-26 BERND 'Protokoll Oktober' \
    'Hallo John,\r\n\r\nanbei das Protokoll der Oktober-Sitzung.\r\n\r\nGru\xdf\r\nBernd'
message JOHN EMAIL002.YMF 20-11-26 ANNA 'Urlaubsplanung 2027' \
    'Bitte trage Deinen Urlaub bis Ende November ein.\r\nDanke! Anna'
message JOHN EMAIL003.YMM 14-12-26 ANNA 'Gr\xfc\xdfe aus M\xfcnchen' \
    'Lieber John,\r\n\r\nviele Gr\xfc\xdfe aus M\xfcnchen! Das Treffen im \x7fAlten Hof\x7f war sch\xf6n.\r\n\xc4pfel, \xd6l und \xdcberraschungen gab es reichlich.\r\n\r\nAnna'
message JOHN EMAIL004.YMM 17-12-26 BERND 'Besprechung am Freitag' \
    'Die Besprechung \x7fQuartalszahlen\x7f ist auf Freitag, 10:00 Uhr, verschoben.\r\nRaum: Gro\xdfer Saal.'
message JOHN EMAIL005.YMM 19-12-26 ANNA 'Weihnachtsfeier' \
    'Die Weihnachtsfeier beginnt um 18 Uhr.\r\nBitte bringt gute Laune mit!'

message ANNA EMAIL001.YMM 18-12-26 JOHN 'Re: Gr\xfc\xdfe aus M\xfcnchen' \
    'Danke, Anna! Der \x7fAlte Hof\x7f ist wirklich sch\xf6n.\r\n\r\nJohn'
message ANNA EMAIL002.YMF 01-12-26 BERND 'Schl\xfcssel' \
    'Der Schl\xfcssel f\xfcr den Keller liegt im Sekretariat.'

message BERND EMAIL001.YMM 16-12-26 JOHN 'Freitag' \
    'Freitag passt mir gut.'
echo "Demo post office written to $PWD"
