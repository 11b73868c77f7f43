#!/usr/bin/env bash
# Starts the program as a desktop does: installs the build into a staging
# directory, takes the Exec line of the installed desktop entry and runs it
# from the user's home directory, with the staged bin directory first on PATH
# and the post office named only by EMAH and PARCELO_DRIVES, as a session sets
# them. Under Xvfb with openbox: the log-in dialog comes up, and with USR the
# main window, whose icon title shows the mail waiting in that post office.
#   desktop_entry_starts.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "${1:?usage: desktop_entry_starts.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/x11-lib.bash"

begin_test

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install"
}
entry=$stage/usr/share/applications/org.example.parcelo.desktop
[[ -f "$entry" ]] || fail "no desktop entry installed"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -n "$exec_line" ]] || fail "the desktop entry has no Exec line"
# A launcher would expand field codes (%f, %u, ...); this entry needs none.
[[ "$exec_line" != *%* ]] || fail "Exec=$exec_line has field codes"

po=$work/po
mkdir -p "$po/JOHN" "$work/home"
printf '"Miller, John"\r\n' >"$po/JOHN.USR"
printf '"14-12-26","ANNA","Hallo","Text"\r\n' >"$po/JOHN/EMAIL001.YMM"
unset USR EMAS EMAF EMAT EMAW || true
export PARCELO_DRIVES="P=$po" EMAH='P:\' HOME=$work/home

# As a launcher runs it: through the shell, in the home directory.
start_from_entry() {
    (cd "$HOME" && PATH="$stage/usr/bin:$PATH" exec sh -c "exec $exec_line") >"$work/program.log" 2>&1 &
    prog_pid=$!
}

# The program that runs is the staged one, not one installed elsewhere.
expect_staged_program() {
    local exe
    exe=$(readlink "/proc/$prog_pid/exe" || true)
    [[ "$exe" == "$stage/usr/bin/parcelo" ]] || fail "the entry started $exe, not the staged program"
}

echo "-- without a user id the entry opens the log-in dialog"
start_from_entry
wait_window '^Parcelo Log-in$' >/dev/null
expect_staged_program
stop_program

echo "-- with USR it opens the main window on the post office EMAH names"
USR=JOHN start_from_entry
wid=$(wait_window --any '^Sie Haben Alte Post$')
expect_staged_program
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
stop_program

echo "desktop_entry_starts: 2 passed, 0 failed"
