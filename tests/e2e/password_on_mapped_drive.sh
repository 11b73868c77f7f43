#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A protected mailbox on a mapped drive keeps its password however the post
# office is named: with EMAH on drive P and a command line that names C:\ (a
# drive that is not current, so the mailbox is still read from P), the
# built program asks for the password kept beside the mailbox on P. A wrong
# answer leaves the notice in the attacked mailbox and ends the program
# before any main window exists; the right one shows that mailbox.
#   password_on_mapped_drive.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: password_on_mapped_drive.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","ANNA","Geheim","Nur f\xfcr John."\r\n' >"$po/JOHN/EMAIL001.YMM"
# The password ABC, padded with blanks to eight codes.
printf '65,66,67,32,32,32,32,32\r\n' >"$po/JOHN/pref.ymp"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

main_window_shown() {
    xdotool search --name '^(Sie Haben|Keine Post|Mailbox)' >/dev/null 2>&1
}

wait_ended() {
    for _ in $(seq 100); do
        kill -0 "$prog_pid" 2>/dev/null || { prog_pid=""; return 0; }
        sleep 0.1
    done
    fail "the program did not end"
}

echo "-- a wrong password ends the program without the mailbox"
start_program JOHN 'C:\'
wid=$(wait_window '^Parcelo$')
main_window_shown && fail "a main window exists before the password was given"
type_into "$wid" 'abc' Return
wait_gone "$wid"
# Delivery confirms the notice, then the refusal is shown.
wid=$(wait_window '^Parcelo$')
type_into "$wid" Return
wait_gone "$wid"
wid=$(wait_window '^Email$')
type_into "$wid" Return
wait_ended
main_window_shown && fail "the main window was shown after a wrong password"
[[ -f "$po/JOHN/EMAIL002.YMS" ]] || fail "no notice of the failed log-in in John's mailbox"
grep -q 'Failed Log-in Attempt' "$po/JOHN/EMAIL002.YMS" || fail "EMAIL002.YMS is not the notice"

echo "-- the right password shows the mailbox on P"
start_program JOHN 'C:\'
wid=$(wait_window '^Parcelo$')
type_into "$wid" 'ABC' Return
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
stop_program

echo "password_on_mapped_drive: 2 passed, 0 failed"
