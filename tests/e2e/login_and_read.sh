#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the built program as a person would: under Xvfb with a window manager,
# on a temporary post office, typing with xdotool and reading window titles
# from outside. Covers registration at the id prompt (and the files it
# writes), a registered user typing the id, and a log-in through USR with
# waiting mail followed by restoring the main window.
#   login_and_read.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: login_and_read.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","JOHN","Gr\xfc\xdfe","Ein \x7fZitat\x7f.\r\nZweite Zeile"\r\n' >"$po/JOHN/EMAIL001.YMM"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

echo "-- a new id typed at the prompt registers the user"
start_program
wid=$(wait_window '^Parcelo Log-in$')
type_into "$wid" Escape
wid=$(wait_window '^Email$')
type_into "$wid" ' newbie ' Return
wait_gone "$wid"
wid=$(wait_window '^Email$')
type_into "$wid" 'Neu, Nora' Return
wid=$(wait_window --any '^Keine Post$')
expect_file_bytes "$po/newbie.USR" '"Neu, Nora"\r\n'
[[ -d "$po/newbie" ]] || fail "the directory of the new user was not made"
stop_program

echo "-- a registered id typed at the prompt logs in without registering again"
start_program
wid=$(wait_window '^Parcelo Log-in$')
type_into "$wid" Escape
wid=$(wait_window '^Email$')
type_into "$wid" 'john' Return
# Typed at the prompt, the id does not look for waiting mail.
wid=$(wait_window --any '^Keine Post$')
expect_file_bytes "$po/JOHN.USR" '"Miller, John"\r\n'
stop_program

echo "-- USR logs in at once; waiting mail shows in the icon title; restoring shows the mailbox"
USR=JOHN start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
stop_program

echo "login_and_read: 3 passed, 0 failed"
