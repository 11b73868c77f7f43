#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints a message through the built program on a system without a default
# printer: Ctrl+P in the main window writes a PDF into the user's documents
# directory and a box says where it is; pdftotext reads the printout back.
# With the documents directory on a full disk (a tiny tmpfs, mounted as the
# superuser; skipped otherwise) Ctrl+P says "Error in FilePrint: " with the
# system's text instead, and leaves no file there.
# On a system with a default printer the test is skipped, so that it never
# prints on paper.
#   print_to_pdf.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: print_to_pdf.sh PATH_TO_PARCELO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

if command -v lpstat >/dev/null && lpstat -d 2>/dev/null | grep -q ':'; then
    echo "print_to_pdf: skipped, the system has a default printer"
    exit 0
fi
command -v pdftotext >/dev/null || fail "pdftotext (poppler-utils) is not installed"
# The boxes are read from the accessibility bus, as a screen reader reads
# them (see screen_reader_names.sh).
need_accessibility_bus

begin_test
mounted=""
trap 'stop_program; stop_accessibility_bus; [[ -n "$mounted" ]] && umount -l "$mounted"; stop_x; rm -rf "$work"' EXIT
start_accessibility_bus

po=$work/po
mkdir -p "$po/JOHN" "$work/home"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","JOHN","Gr\xfc\xdfe","Erste Zeile\r\nZweite Zeile"\r\n' >"$po/JOHN/EMAIL001.YMM"
export PARCELO_DRIVES="P=$po" EMAH='P:\' HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
unset USR EMAS EMAF EMAT EMAW XDG_DOCUMENTS_DIR || true
docs=$work/home/Documents

# Fails unless the box "Email" shows exactly this text.
expect_box_text() {
    "$python" "$here/screen_reader_names.py" check Email "label=$1" >/dev/null
}

# Presses Ctrl+P in the main window; the id of the box that follows.
print_message() {
    type_into "$wid"
    xdotool key --clearmodifiers ctrl+p
    wait_window '^Email$'
}

USR=JOHN start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'

echo "-- Ctrl+P prints the shown message into a PDF in the documents directory"
box=$(print_message)
pdf=$(find "$docs" -name 'Mitteilung *.pdf' | head -n1)
[[ -n "$pdf" ]] || fail "no PDF in $docs"
# Written under a hidden name and renamed into place: that one file only.
[[ "$(ls -A "$docs")" == "$(basename "$pdf")" ]] || fail "in $docs: $(ls -A "$docs")"
expect_box_text "Es ist kein Drucker eingerichtet. Die Mitteilung wurde in die Datei"$'\n'"$pdf"$'\n'"gedruckt."
# pdftotext places words by their position: the blanks between them are
# compared as one.
text=$(pdftotext -layout "$pdf" - | tr -d '\f' | tr -s ' ' | sed 's/^ //; s/ $//' | grep -v '^$' || true)
want=$(printf '%s\n' 'Parcelo message received by: John Miller' 'Datum Von Betreff' \
    '14/12/26 Miller, John Grüße EMAIL001.YMM' 'Erste Zeile' 'Zweite Zeile')
[[ "$text" == "$want" ]] || fail "the printout reads [$text], expected [$want]"
type_into "$box" Return
wait_gone "$box"
passed=1

echo "-- on a full documents disk Ctrl+P says so, and leaves no file"
if [[ $(id -u) -ne 0 ]]; then
    echo "print_to_pdf: the full disk is skipped, mounting a tmpfs needs the superuser"
else
    # The disk fills while the program runs.
    rm -rf "$docs"
    mkdir -p "$docs"
    mount -t tmpfs -o size=64k tmpfs "$docs" || fail "cannot mount a tmpfs on $docs"
    mounted=$docs
    dd if=/dev/zero of="$docs/filler" bs=4k 2>/dev/null || true
    before=$(find "$docs" -mindepth 1 -printf '%P %s\n' | sort)
    box=$(print_message)
    expect_box_text "Error in FilePrint: No space left on device"
    type_into "$box" Return
    wait_gone "$box"
    # No second box follows, and nothing is left on the disk.
    sleep 1
    if xdotool search --onlyvisible --name '^Email$' >/dev/null 2>&1; then fail "a second box followed"; fi
    [[ "$(find "$docs" -mindepth 1 -printf '%P %s\n' | sort)" == "$before" ]] || fail "left on the disk: $(ls -A "$docs")"
    passed=2
fi

stop_program
echo "print_to_pdf: $passed passed, 0 failed"
