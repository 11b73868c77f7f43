#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The options window through the built program: "&weitere Optionen..." from
# the main window's menu by its access keys, "Schwarz/Weiß Monitor" ticked
# with the mouse, "OK": the monitor message comes, and Pref.yma holds the new
# record, colour scheme 1, written whole.
#   options_monochrome.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: options_monochrome.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"-1","-1"," 0"," 0",""," 0","",""," 0"," 3",""\r\n' >"$po/JOHN/Pref.yma"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset EMAS EMAF EMAT EMAW || true

# A control's centre in the window's pixels, from its place in twips at the
# display's 96 dots per inch (15 twips to the pixel).
click_twips() {
    local id=$1 left=$2 top=$3 width=$4 height=$5
    xdotool mousemove --window "$id" $(((left + width / 4) / 15)) $(((top + height / 2) / 15)) click 1
    sleep 0.3
}

echo "-- \"Schwarz/Weiß Monitor\" and OK from \"&weitere Optionen...\""
USR=JOHN start_program
wid=$(wait_window --any '^Keine Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
type_into "$wid"
xdotool key --clearmodifiers alt+o
sleep 0.3
xdotool key --clearmodifiers w
opt=$(wait_window '^Email Optionen$')
sleep 0.3
# The focus is on "OK": Escape would cancel, so the keys are left alone.
click_twips "$opt" 240 3600 3372 252
click_twips "$opt" 2040 4320 1572 372
box=$(wait_window '^Email$')
type_into "$box" Return
wait_gone "$box"
wait_gone "$opt"
expect_file_bytes "$po/JOHN/Pref.yma" '"-1","-1"," 0"," 0",""," 0","",""," 0"," 1",""\r\n'
stop_program

echo "options_monochrome: 1 passed, 0 failed"
