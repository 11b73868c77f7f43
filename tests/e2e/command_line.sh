#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program and parcelo-admin before any window: --help and
# --version print and end (without a display too) and register nobody; a
# program that finds no display says so in one line and ends with status 1;
# a malformed PARCELO_DRIVES stops both programs with the entry named (the
# program with its start-up box as well), and neither works on the directory
# the refused entry names.
#   command_line.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: command_line.sh PATH_TO_PARCELO}")
admin=$(dirname "$prog")/parcelo-admin
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11-lib.bash"

begin_test

po=$work/po
mkdir -p "$po/JOHN"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
# A directory a refused entry names, with a stale temporary file that
# check --repair would remove there.
other=$work/other
mkdir -p "$other/ANNA"
printf '"Adams, Anna"\r\n' >"$other/ANNA.USR"
printf 'x' >"$other/ANNA/.EMAIL001.YMS.tmp1.YTW"
touch -d '2 days ago' "$other/ANNA/.EMAIL001.YMS.tmp1.YTW"
export PARCELO_DRIVES="P=$po" EMAH='P:\'
unset USR EMAS EMAF EMAT EMAW || true

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
po_before=$(listing "$po")
other_before=$(listing "$other")
expect_unchanged() {
    [[ "$(listing "$po")" == "$po_before" ]] || fail "the post office changed: $(listing "$po")"
    [[ "$(listing "$other")" == "$other_before" ]] || fail "the other directory changed: $(listing "$other")"
}

# Runs a command in the post office with a time limit; sets rc, out, err.
run() {
    rc=0
    (cd "$po" && timeout 20 "$@") >"$work/out" 2>"$work/err" || rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    [[ $rc -ne 124 ]] || fail "$* did not end (a window is waiting?)"
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)

echo "-- --help prints the command line and the settings, with a display and without"
for how in display none; do
    if [[ $how == none ]]; then run "${nodisplay[@]}" "$prog" --help; else run "$prog" --help; fi
    [[ $rc -eq 0 ]] || fail "--help ($how) ended with $rc: $err"
    [[ -z "$err" ]] || fail "--help ($how) wrote to standard error: $err"
    [[ "$(head -n1 <<<"$out")" == 'Usage: parcelo [USERID [POSTOFFICE [DRIVE]]]' ]] || fail "--help says: $out"
    for setting in EMAH EMAF EMAT USR EMAS EMAW PARCELO_DRIVES PARCELO_GATEWAY_USER --version; do
        grep -q -- "^ *$setting[ =]" <<<"$out" || fail "--help does not name $setting: $out"
    done
    expect_unchanged
done

echo "-- --version prints the version of the about box"
version=$(sed -n 's/^project(Parcelo VERSION \([0-9.]*\) .*/\1/p' "$here/../../CMakeLists.txt")
grep -q "return QStringLiteral(\"$version\");" "$here/../../src/mainwindow/Launchers.cpp" ||
    fail "the about box's version is not the project's $version"
for how in display none; do
    if [[ $how == none ]]; then run "${nodisplay[@]}" "$prog" --version; else run "$prog" --version; fi
    [[ $rc -eq 0 && "$out" == "parcelo $version" && -z "$err" ]] || fail "--version ($how): $rc [$out] [$err]"
done
expect_unchanged

echo "-- without a display: one line and status 1"
free=90
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do free=$((free + 1)); done
for display in unset ":$free"; do
    if [[ $display == unset ]]; then
        run "${nodisplay[@]}" "$prog" JOHN
        want='parcelo: no display: DISPLAY is not set'
    else
        run env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb "$prog" JOHN
        want="parcelo: no display: could not connect to display $display"
    fi
    [[ $rc -eq 1 ]] || fail "without a display ($display) the program ended with $rc: $err"
    [[ "$err" == "$want" ]] || fail "without a display ($display) it said [$err], expected [$want]"
done
expect_unchanged

echo "-- a malformed PARCELO_DRIVES: parcelo-admin names the entry and does nothing"
for setting in "P=$po;;P=$other" "garbage;P=$po" "P:$other" "P=po" "P=$po;PO=$other"; do
    run env PARCELO_DRIVES="$setting" "$admin" check --repair
    [[ $rc -eq 2 ]] || fail "parcelo-admin with $setting ended with $rc: $out $err"
    [[ $(wc -l <<<"$err") -eq 1 && "$err" == 'parcelo-admin: PARCELO_DRIVES: "'* ]] ||
        fail "parcelo-admin with $setting said: $err"
    [[ -z "$out" ]] || fail "parcelo-admin with $setting wrote: $out"
done
run env PARCELO_DRIVES="P=$po;;P=$other" "$admin" check --repair
[[ "$err" == "parcelo-admin: PARCELO_DRIVES: \"P=$other\": drive P: given twice" ]] || fail "said: $err"
expect_unchanged

echo "-- a malformed PARCELO_DRIVES: the program shows its start-up box and ends"
(cd "$po" && PARCELO_DRIVES="P=$po;;P=$other" USR=ANNA exec "$prog") >"$work/program.log" 2>&1 &
prog_pid=$!
wid=$(wait_window '^Email$')
grep -qxF "parcelo: PARCELO_DRIVES: \"P=$other\": drive P: given twice" "$work/program.log" ||
    fail "standard error: $(cat "$work/program.log")"
type_into "$wid" Return
rc=0
for _ in $(seq 100); do
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$prog_pid" 2>/dev/null && fail "the program did not end after its box"
wait "$prog_pid" || rc=$?
prog_pid=""
[[ $rc -eq 1 ]] || fail "the program ended with $rc after the box"
xdotool search --name '^(Keine Post|Sie Haben .*|Benutzer Name.*)$' >/dev/null 2>&1 && fail "a window came after the box"
expect_unchanged

echo "PASS"
