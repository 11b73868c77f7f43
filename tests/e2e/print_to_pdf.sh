#!/usr/bin/env bash
# Prints a message through the built program on a system without a default
# printer: Ctrl+P in the main window writes a PDF into the user's documents
# directory and a box says where it is; pdftotext reads the printout back.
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

begin_test

po=$work/po
mkdir -p "$po/JOHN" "$work/home"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","JOHN","Gr\xfc\xdfe","Erste Zeile\r\nZweite Zeile"\r\n' >"$po/JOHN/EMAIL001.YMM"
export PARCELO_DRIVES="P=$po" EMAH='P:\' HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
unset USR EMAS EMAF EMAT EMAW XDG_DOCUMENTS_DIR || true

echo "-- Ctrl+P prints the shown message into a PDF in the documents directory"
USR=JOHN start_program
wid=$(wait_window --any '^Sie Haben Alte Post$')
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
type_into "$wid"
xdotool key --clearmodifiers ctrl+p
box=$(wait_window '^Email$')
pdf=$(find "$work/home/Documents" -name 'Mitteilung *.pdf' | head -n1)
[[ -n "$pdf" ]] || fail "no PDF in $work/home/Documents"
# pdftotext places words by their position: the blanks between them are
# compared as one.
text=$(pdftotext -layout "$pdf" - | tr -d '\f' | tr -s ' ' | sed 's/^ //; s/ $//' | grep -v '^$' || true)
want=$(printf '%s\n' 'Parcelo message received by: John Miller' 'Datum Von Betreff' \
    '14/12/26 Miller, John Grüße EMAIL001.YMM' 'Erste Zeile' 'Zweite Zeile')
[[ "$text" == "$want" ]] || fail "the printout reads [$text], expected [$want]"
type_into "$box" Return
wait_gone "$box"
stop_program

echo "print_to_pdf: 1 passed, 0 failed"
