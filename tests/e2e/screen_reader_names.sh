#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a screen reader gets from the built program: it runs under Xvfb with a
# window manager on a temporary post office, on a session bus of its own with
# the accessibility bus started and Qt's bridge switched on, and
# screen_reader_names.py reads the windows from the bus as a screen reader
# does. Every control a person can reach in the main window (minimized and
# restored), the editor, the distribution list, the reply window and the
# attachment viewer must have a name, and the fields the names they are
# known by.
#   screen_reader_names.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: screen_reader_names.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

need_accessibility_bus
bus() { "$python" "$here/screen_reader_names.py" "$@"; }
# A check read again for a few seconds until it holds: a press through the
# bus is a click that Qt plays out a moment later, and a window's controls
# reach the bus after the window does.
check() {
    bus window "$1"
    for _ in $(seq 20); do
        PARCELO_BUS_WAIT=1 bus check "$@" 2>"$work/check.err" && return 0
        sleep 0.3
    done
    cat "$work/check.err" >&2
    exit 1
}

begin_test

start_accessibility_bus

po=$work/po
mkdir -p "$po/JOHN" "$po/MARY" "$po/ANNA"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"M\xfcller, Mary"\r\n' >"$po/MARY.USR"
printf '"Schmidt, Anna"\r\n' >"$po/ANNA.USR"
printf '"14-12-26","MARY","Gr\xfc\xdfe","Ein Text.\r\nZweite Zeile"\r\n' >"$po/JOHN/EMAIL001.YMM"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

USR=JOHN start_program
main='Mailbox (John Miller)'

echo "-- the main window resting as an icon is named by its icon title"
wid=$(wait_window --any '^Sie Haben Alte Post$')
bus window 'Sie Haben Alte Post'

echo "-- the main window"
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
check "$main" 'list=Mitteilungen' 'text=Mitteilung' 'push button=Antworten'

echo "-- the editor"
bus press "$main" 'push button=Mitteilung versenden'
wait_window '^Email Editor$' >/dev/null
check 'Email Editor' 'text=An:' 'text=Betr.:' 'text=Mitteilung' 'check box=Zum Verteiler'

echo "-- the editor with a distribution list, and the list"
bus press 'Email Editor' 'check box=Zum Verteiler'
check 'Email Editor' 'push button=Verteiler'
bus press 'Email Editor' 'push button=Verteiler'
wait_window '^Verteiler Liste$' >/dev/null
check 'Verteiler Liste' 'list=Empfänger:' 'list=Verteiler:'
bus press 'Verteiler Liste' 'push button=Abbrechen'
bus press 'Email Editor' 'push button=Abbrechen'
wait_window '^Mailbox \(John Miller\)$' >/dev/null

echo "-- the reply window"
bus press "$main" 'push button=Antworten'
wait_window '^Email Antwort$' >/dev/null
check 'Email Antwort' 'text=Antwort:' 'text=Mitteilung'
bus press 'Email Antwort' 'push button=Abbrechen'

echo "-- the attachment viewer"
wid=$(wait_window --any '^Mailbox|^Sie Haben|^Keine Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
bus press "$main" 'menu item=Verbundene Dateien...'
wait_window '^Dateiverbindungen$' >/dev/null
check 'Dateiverbindungen' 'list=Verbundene Dateien:' 'list=Zielverzeichnis'

echo "screen_reader_names: 6 passed, 0 failed"
