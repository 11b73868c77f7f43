#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ctrl+C in the editor is its "Abbrechen", and a person who selects text and
# presses it to copy must not lose the message: through the X keyboard and
# the window manager, John types a message, selects its text and presses
# Ctrl+C. "Mitteilung verwerfen?" comes; "Nein" leaves the editor with its
# text, which then goes out whole with Ctrl+S. In a new message Ctrl+C and
# "Ja" close the editor and nothing is sent; with nothing typed Ctrl+C
# closes it without a question.
#   discard_question.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: discard_question.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN" "$po/ANNA"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"Schmidt, Anna"\r\n' >"$po/ANNA.USR"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

# Clicks at a point of a window, in pixels from its top-left corner (the
# layouts are in twips, 15 to a pixel here).
click_in() {
    type_into "$1"
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

# The main window restored, then its "Mitteilung versenden"; prints the
# editor's window id.
open_editor() {
    restore_window "$john"
    wait_title "$john" '^Mailbox \(John Miller\)$'
    click_in "$john" 368 399
    wait_window '^Email Editor$'
}

viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

# Presses a key on the question box and waits for it to go.
answer_question() {
    local box
    box=$(wait_window '^Email$')
    type_into "$box"
    xdotool key --clearmodifiers "$1"
    wait_gone "$box"
}

USR=JOHN start_program
john=$(wait_window --any '^Keine Post$')

echo "-- Ctrl+C on a selection asks; Nein keeps the editor and its text"
editor=$(open_editor)
click_in "$editor" 155 67 # An:
type_into "$editor" "Schmidt, Anna" Tab "Treffen" Tab "Hallo Anna"
xdotool key --clearmodifiers ctrl+a
sleep 0.2
xdotool key --clearmodifiers ctrl+c
answer_question n # "&Nein"
sleep 0.5
viewable "$editor" || fail "the editor closed on Nein"
[[ -z "$(ls "$po/ANNA")" ]] || fail "something was sent: $(ls "$po/ANNA")"
# The text is still there: the rest is typed after it and all goes out.
xdotool key --clearmodifiers ctrl+End
type_into "$editor" " und Paul"
xdotool key --clearmodifiers ctrl+s
box=$(wait_window '^Parcelo$') # "Mitteilung versendet."
type_into "$box" Return
wait_gone "$box"
# The record after its date field ("dd-mm-yy", ten bytes with the quotes).
sent=$po/ANNA/EMAIL001.YMS
[[ -f "$sent" ]] || fail "the message was not sent"
[[ "$(tail -c +11 "$sent" | od -An -c)" == "$(printf ',"JOHN","Treffen","Hallo Anna und Paul"\r\n' | od -An -c)" ]] ||
    fail "the message holds $(od -An -c "$sent")"

echo "-- Ctrl+C and Ja: the editor goes, nothing is sent"
editor=$(open_editor)
type_into "$editor" "Doch nicht"
xdotool key --clearmodifiers ctrl+c
answer_question j # "&Ja"
wait_gone "$editor"
sleep 0.5
[[ "$(ls "$po/ANNA")" == EMAIL001.YMS ]] || fail "something more was sent: $(ls "$po/ANNA")"

echo "-- nothing typed: Ctrl+C closes without a question"
editor=$(open_editor)
type_into "$editor"
xdotool key --clearmodifiers ctrl+c
wait_gone "$editor"
sleep 0.5
[[ -z "$(xdotool search --onlyvisible --name '^Email$' 2>/dev/null || true)" ]] ||
    fail "a question came without typed text"
stop_program

echo "discard_question: 3 passed, 0 failed"
