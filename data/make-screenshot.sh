#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes data/screenshots/mailbox.png, the screenshot of the AppStream
# metainfo: the built program on the demo post office
# (scripts/make-demo-postoffice.sh), logged in as JOHN, its mailbox window
# restored and taken alone, under Xvfb with openbox. The PNG is committed, so
# that building needs none of this; run it after a change that shows in the
# mailbox, and commit the PNG with the width and height that the metainfo
# gives it (the script prints them).
#   data/make-screenshot.sh BUILD_DIR
# Needs xvfb, openbox, xdotool, xwininfo (x11-utils) and ImageMagick's import
# (imagemagick).
set -euo pipefail
build=$(readlink -f "${1:?usage: make-screenshot.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
out=$here/screenshots/mailbox.png
for tool in Xvfb openbox xdotool xwininfo import identify; do
    command -v "$tool" >/dev/null || { echo "make-screenshot.sh: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "make-screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

bash "$here/../scripts/make-demo-postoffice.sh" "$work/po" >/dev/null
(cd "$work/po" && USR=JOHN HOME=$work PARCELO_DRIVES="P=$work/po" EMAH='P:\' exec "$build/src/parcelo") \
    >"$work/program.log" 2>&1 &
pids+=($!)
# The main window starts as an icon whose title says that mail is waiting.
wid=
for _ in $(seq 150); do
    wid=$(xdotool search --name '^Sie Haben (Neue|Alte) Post$' 2>/dev/null | head -n1 || true)
    [[ -n $wid ]] && break
    sleep 0.1
done
[[ -n $wid ]] || { cat "$work/program.log" >&2; echo "make-screenshot.sh: no main window" >&2; exit 1; }
xdotool windowmap "$wid" windowactivate --sync "$wid" 2>/dev/null || true
for _ in $(seq 100); do
    [[ $(xdotool getwindowname "$wid") == Mailbox* ]] && break
    sleep 0.1
done
sleep 1
# The window with the frame openbox gives it, as a desktop shows it.
frame=$(xwininfo -id "$wid" -children | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p')
import -window "${frame:-$wid}" "$out"
identify -format '%w %h\n' "$out" | { read -r w h; echo "$out: width=\"$w\" height=\"$h\""; }
