#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Broken files planted by the thousand in the shared post office, against the
# built program under Xvfb: two thousand empty registry files and five
# hundred empty messages in the user's mailbox cost one box for the
# registry and one for the mailbox, and then the main window is there.
#   planted_broken_files.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: planted_broken_files.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","JOHN","Hallo","Text"\r\n' >"$po/JOHN/EMAIL001.YMM"
for i in $(seq -w 0 1999); do : >"$po/E$i.USR"; done
for i in $(seq 2 501); do : >"$po/JOHN/$(printf 'EMAIL%03d.YMM' "$i")"; done
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

echo "-- one box for the registry, one for the mailbox, then the main window"
USR=JOHN start_program
for box in registry mailbox; do
    wid=$(wait_window '^Email$')
    type_into "$wid" Return
    wait_gone "$wid"
done
main=$(wait_window --any '^Sie Haben Alte Post$')
sleep 1
if xdotool search --onlyvisible --name '^Email$' >/dev/null 2>&1; then
    fail "a further box came after the two"
fi
restore_window "$main"
wait_title "$main" '^Mailbox \(John Miller\)$'
stop_program

echo "planted_broken_files: 1 passed, 0 failed"
