#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An answer to mail from outside, as an office with a gateway runs it: the
# gateway's user registered with parcelo-admin register, a message from it
# whose text begins with the gateway's Von: line, and the built program
# under Xvfb answering it with "Antworten": the answer is written into
# outgoing\EMAIL000.OGM to the sender's address, the remote mode's box
# confirms it, and nothing goes into the gateway user's mailbox.
#   reply_through_gateway.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: reply_through_gateway.sh PATH_TO_PARCELO}")
admin=$(dirname "$prog")/parcelo-admin
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

echo "-- parcelo-admin register makes the gateway's user"
out=$("$admin" register POST 'Internet, Post')
[[ "$out" == $'registered\tPOST\tInternet, Post' ]] || fail "register printed: $out"
expect_file_bytes "$po/POST.USR" '"Internet, Post"\r\n'
[[ -d "$po/POST" ]] || fail "the gateway user's directory was not made"

echo "-- \"Antworten\" on a message from the gateway writes the answer to outgoing"
printf '"02-01-27","POST","Angebot","Von: Anna Schmidt <anna@example.org>\r\nAn: john@office.example\r\nDatum: Sat, 2 Jan 2027 10:00:00 +0100\r\n\r\nGuten Tag"\r\n' \
    >"$po/JOHN/EMAIL001.YMM"
PARCELO_GATEWAY_USER=POST USR=JOHN start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
# The focus is on "Antworten" once the main window is restored.
type_into "$wid" Return
rid=$(wait_window '^Email Antwort$')
type_into "$rid" 'Gern'
xdotool key --clearmodifiers ctrl+s
wait_file "$po/outgoing/EMAIL000.OGM"
bid=$(wait_window '^Email$')
type_into "$bid" Return
wait_gone "$bid"
expect_file_bytes "$po/outgoing/EMAIL000.OGM" 'An: anna@example.org\r\nVon: John Miller\r\nSubject: Angebot\r\n\r\nGern\r\n'
[[ -z "$(ls -A "$po/POST")" ]] || fail "the answer went into the gateway user's mailbox: $(ls -A "$po/POST")"
stop_program

echo "reply_through_gateway: 2 passed, 0 failed"
