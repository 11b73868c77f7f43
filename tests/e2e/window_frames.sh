#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The frames the built program asks the window manager for, read back from
# the X server: each window's _MOTIF_WM_HINTS (flags, functions, decorations)
# as its design gives its border and boxes, a fixed dialog that a minimize
# asked of the window manager leaves on screen (openbox offers minimize
# whatever the hints say), a window with a minimize box that does minimize,
# and the centred windows centred with their frame: the frame's middle is the
# screen's (1024 x 768 here, no panel).
#   window_frames.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: window_frames.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN" "$po/HANS"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"Meier, Hans"\r\n' >"$po/HANS.USR"
printf '"14-12-26","HANS","Alt","alte Post"\r\n' >"$po/JOHN/EMAIL001.YMM"
printf 'Bericht' >"$po/JOHN/REPORT.DOC"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

# The hints, as xprop prints them: flags, functions, decorations, input
# mode, status. Functions: move 0x4, resize 0x2, minimize 0x8, close 0x20;
# decorations: border 0x2, resize handles 0x4, title 0x8, menu 0x10,
# minimize 0x20.
fixed_dialog='0x3, 0x4, 0xa, 0x0, 0x0'
message_box='0x3, 0x24, 0x1a, 0x0, 0x0'
main_window='0x3, 0x2c, 0x3a, 0x0, 0x0'
composing='0x3, 0x2e, 0x3e, 0x0, 0x0'

expect_hints() {
    local id=$1 name=$2 want=$3 got
    got=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS([^)]*) = //p')
    [[ "$got" == "$want" ]] || fail "$name asks for the hints [$got], expected [$want]"
}

wm_state() {
    xprop -id "$1" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'
}

# A minimize asked of the window manager, as its title bar button or window
# menu would: a window without a minimize box is on screen again at once.
expect_stays_up() {
    local id=$1 name=$2 state=""
    xdotool windowminimize "$id"
    sleep 1
    for _ in $(seq 20); do
        state=$(wm_state "$id")
        [[ "$state" == Normal ]] && xwininfo -id "$id" | grep -q IsViewable && return 0
        sleep 0.1
    done
    fail "$name is left $state after a minimize"
}

expect_minimizes() {
    local id=$1 name=$2 state=""
    xdotool windowminimize "$id"
    sleep 1
    state=$(wm_state "$id")
    [[ "$state" == Iconic ]] || fail "$name did not minimize: $state"
}

# The middle of the frame (the window manager's frame round the window) is
# the middle of the screen, give or take the rounding to twips; with
# "vertical" only the top and bottom are checked.
expect_centred() {
    local id=$1 name=$2 only=${3:-} x y w h left right top bottom extents
    sleep 0.5
    read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/^.* = //p' | tr -d ,)
    read -r left right top bottom <<<"$extents"
    [[ -n "$bottom" ]] || fail "$name has no frame extents"
    local cx=$(((x - left) * 2 + w + left + right)) cy=$(((y - top) * 2 + h + top + bottom))
    # Twice the middle, against twice the screen's middle, 3 pixels either way.
    ((cy >= 768 - 6 && cy <= 768 + 6)) ||
        fail "$name is not centred from top to bottom: frame from $((y - top)), $((h + top + bottom)) high"
    [[ "$only" == vertical ]] && return 0
    ((cx >= 1024 - 6 && cx <= 1024 + 6)) ||
        fail "$name is not centred from left to right: frame from $((x - left)), $((w + left + right)) wide"
}

click_in() {
    type_into "$1"
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

echo "-- the log-in dialog and the id prompt: fixed, no minimize"
start_program
login=$(wait_window '^Parcelo Log-in$')
expect_hints "$login" "the log-in dialog" "$fixed_dialog"
expect_centred "$login" "the log-in dialog" vertical # its font fit widens it after the centring
expect_stays_up "$login" "the log-in dialog"
type_into "$login" Escape
prompt=$(wait_window '^Email$')
expect_hints "$prompt" "the id prompt" "$message_box"
expect_stays_up "$prompt" "the id prompt"
type_into "$prompt" 'john' Return

echo "-- the main window: fixed single with a minimize box, centred"
main=$(wait_window --any '^(Keine Post|Sie Haben Alte Post)$')
expect_hints "$main" "the main window" "$main_window"
restore_window "$main"
wait_title "$main" '^Mailbox \(John Miller\)$'
expect_centred "$main" "the main window"

echo "-- the options: fixed dialog, centred, no minimize"
type_into "$main"
xdotool key --clearmodifiers alt+o
sleep 0.3
xdotool key --clearmodifiers w
opt=$(wait_window '^Email Optionen$')
expect_hints "$opt" "the options" "$fixed_dialog"
expect_centred "$opt" "the options"
expect_stays_up "$opt" "the options"
type_into "$opt" Escape
wait_gone "$opt"

echo "-- the viewer: fixed single, no minimize, centred from top to bottom"
type_into "$main"
xdotool key --clearmodifiers alt+d
sleep 0.3
xdotool key --clearmodifiers Right Right
sleep 0.3
xdotool key --clearmodifiers v
viewer=$(wait_window '^Dateiverbindungen$')
expect_hints "$viewer" "the viewer" "$fixed_dialog"
expect_centred "$viewer" "the viewer" vertical # 240 twips from the left edge
expect_stays_up "$viewer" "the viewer"
type_into "$viewer" Return # its OK has the focus
wait_gone "$viewer"

echo "-- the editor: sizable with a minimize box, centred; the attach-file dialog: fixed, no minimize"
click_in "$main" 368 399 # "Mitteilung versenden"
editor=$(wait_window '^Email Editor$')
expect_hints "$editor" "the editor" "$composing"
expect_centred "$editor" "the editor"
click_in "$editor" 155 67 # An:
type_into "$editor" "Meier, Hans" Tab "Bericht" Tab "Anbei."
click_in "$editor" 359 71 # "Verbinde Datei"
xdotool key --clearmodifiers ctrl+s
attach=$(wait_window '^Datei verbinden$')
expect_hints "$attach" "the attach-file dialog" "$fixed_dialog"
expect_centred "$attach" "the attach-file dialog"
expect_stays_up "$attach" "the attach-file dialog"
stop_program

echo "-- a window with a minimize box minimizes"
USR=JOHN start_program
main=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$main"
wait_title "$main" '^Mailbox \(John Miller\)$'
click_in "$main" 368 399
editor=$(wait_window '^Email Editor$')
expect_minimizes "$editor" "the editor"
stop_program

echo "window_frames: 7 passed, 0 failed"
