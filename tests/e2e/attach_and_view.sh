#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A file sent along, the whole road through the built program as two users
# see it: John ticks "Verbinde Datei" in the editor, picks REPORT.DOC on
# another mapped drive in "Datei verbinden" by the keyboard (a drive letter
# in the drive list, Enter in the file list), sees "Diese Datei wurde
# gesendet an Meier, Hans." and sends the message, whose text gets the note
# "(Verbundene Datei: REPORT.DOC)". Hans, on a second copy of the program,
# opens "Dateiverbindungen" from the main window's menu, finds REPORT.DOC
# there (the only file listed beside his messages and options) and moves it
# to the root of drive C:, byte for byte.
#   attach_and_view.sh PATH_TO_PARCELO PATH_TO_DELIVERY_DRIVER
set -euo pipefail
prog=$(readlink -f "${1:?usage: attach_and_view.sh PARCELO DELIVERY_DRIVER}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
home=$work/home
croot=$work/c
mkdir -p "$po/JOHN" "$po/HANS" "$home/docs" "$croot"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"Meier, Hans"\r\n' >"$po/HANS.USR"
# John wants the note on attached files; both keep their windows loaded.
printf '"-1","-1"," 0","-1",""," 0","",""," 0"," 0",""\r\n' >"$po/JOHN/Pref.yma"
head -c 100000 /dev/urandom >"$home/REPORT.DOC"
printf '"14-12-26","JOHN","Alt","alte Post"\r\n' >"$po/HANS/EMAIL001.YMM"
export PARCELO_DRIVES="P=$po;H=$home;C=$croot" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

# Presses Return on the next box of this title (OK, or the default Ja).
answer_box() {
    local box
    box=$(wait_window "$1")
    type_into "$box" Return
    wait_gone "$box"
}

# Clicks at a point of a window, in pixels from its top-left corner (check
# boxes take no focus from Tab; the layouts are in twips, 15 to a pixel here).
click_in() {
    type_into "$1"
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

echo "-- John attaches REPORT.DOC from drive H: and sends"
USR=JOHN start_program
john=$(wait_window --any '^Keine Post$')
restore_window "$john"
wait_title "$john" '^Mailbox \(John Miller\)$'
click_in "$john" 368 399 # "Mitteilung versenden"
editor=$(wait_window '^Email Editor$')
click_in "$editor" 155 67 # An:
type_into "$editor" "Meier, Hans" Tab "Bericht" Tab "Anbei der Bericht."
click_in "$editor" 359 71 # "Verbinde Datei"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Datei verbinden$')
# Focus order: file list, directory list, drive list. A letter in the drive
# list picks the drive and moves the focus to the directory list, whose
# directory fills the file list and selects its first file; back in the file
# list (Shift+Tab) Enter attaches it.
type_into "$dialog" Tab Tab
xdotool type --delay 50 h
sleep 0.5
xdotool key --clearmodifiers shift+Tab
sleep 0.2
xdotool key --clearmodifiers Return
answer_box '^Verbundene Datei$'
[[ -f "$po/HANS/REPORT.DOC" ]] || fail "REPORT.DOC was not sent"
cmp -s "$home/REPORT.DOC" "$po/HANS/REPORT.DOC" || fail "the copy differs from REPORT.DOC"
answer_box '^Parcelo$' # "Mitteilung versendet."
grep -q '(Verbundene Datei: REPORT.DOC)' "$po/HANS/EMAIL002.YMS" ||
    fail "the message lacks the note: $(cat "$po/HANS/EMAIL002.YMS")"
stop_program

echo "-- Hans sees it in Dateiverbindungen and moves it to C:\\"
USR=HANS start_program
wait_window --any '^Sie Haben (Alte|Neue) Post$' >/dev/null
answer_box '^Parcelo$' # "Sie haben neue Post!": Ja
hans=$(wait_window '^Mailbox|^Sie Haben Neue Post$')
wait_file "$po/HANS/EMAIL002.YMM"
# Datei (Alt+D), two menus to the right is "Ansehen", V its item.
type_into "$hans"
xdotool key --clearmodifiers alt+d
sleep 0.3
xdotool key --clearmodifiers Right Right
sleep 0.3
xdotool key --clearmodifiers v
viewer=$(wait_window '^Dateiverbindungen$')
# Focus order: OK, Lösche Datei, Verschiebe Datei, the file list; the two
# buttons are off until a file is chosen. The first arrow in the list
# selects REPORT.DOC (the one file listed), which enables them; Shift+Tab
# goes back to "Verschiebe Datei".
type_into "$viewer" Tab
xdotool key --clearmodifiers Down
sleep 0.2
xdotool key --clearmodifiers shift+Tab
sleep 0.2
xdotool key --clearmodifiers Return
answer_box '^Move File$'
answer_box '^Email$' # "... wurde verschoben nach C:\REPORT.DOC"
wait_file "$croot/REPORT.DOC"
cmp -s "$home/REPORT.DOC" "$croot/REPORT.DOC" || fail "the moved file differs from REPORT.DOC"
[[ ! -e "$po/HANS/REPORT.DOC" ]] || fail "REPORT.DOC is still in Hans's directory"
[[ -f "$po/HANS/EMAIL001.YMM" ]] || fail "a message went with it"
stop_program

echo "attach_and_view: 2 passed, 0 failed"
