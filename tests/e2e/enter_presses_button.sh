#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Enter on the focused push button presses it, through the X keyboard and the
# window manager as a person types it: after restoring the main window the
# focus is on "Antworten", and Enter opens the reply window for the message.
#   enter_presses_button.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: enter_presses_button.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN" "$po/ANNA"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"Schmidt, Anna"\r\n' >"$po/ANNA.USR"
printf '"14-12-26","ANNA","Termin","Morgen um zehn?"\r\n' >"$po/JOHN/EMAIL001.YMM"
printf '"15-12-26","ANNA","Nachtrag","Oder um elf."\r\n' >"$po/JOHN/EMAIL002.YMM"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

echo "-- Enter on the focused \"Antworten\" opens the reply window"
USR=JOHN start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
type_into "$wid" Return
wait_window '^Email Antwort$' >/dev/null
stop_program

echo "enter_presses_button: 1 passed, 0 failed"
