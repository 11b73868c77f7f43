#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program as a desktop does: installs the build into a staging
# directory, takes the Exec line of the installed desktop entry and runs it
# from the user's home directory, with the staged bin directory first on PATH
# and the post office named only by EMAH and PARCELO_DRIVES, as a session sets
# them. Under Xvfb with openbox: the log-in dialog comes up, and with USR the
# main window, whose icon title shows the mail waiting in that post office.
# PROBE (desktop_file_name_probe.cpp), preloaded, records the desktop entry
# the program names to Qt: it must be the installed entry.
#   desktop_entry_starts.sh BUILD_DIR PROBE
set -euo pipefail
build=$(readlink -f "${1:?usage: desktop_entry_starts.sh BUILD_DIR PROBE}")
probe=$(readlink -f "${2:?usage: desktop_entry_starts.sh BUILD_DIR PROBE}")
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/x11-lib.bash"

begin_test

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install"
}
entries=("$stage"/usr/share/applications/*.desktop)
[[ ${#entries[@]} -eq 1 && -f "${entries[0]}" ]] || fail "not one desktop entry installed: ${entries[*]}"
entry=${entries[0]}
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
# The sanitizers' runtime asks to be loaded first; the probe comes before it.
names_log=$work/desktop-file-names
start_from_entry() {
    (cd "$HOME" && PATH="$stage/usr/bin:$PATH" LD_PRELOAD="$probe" PARCELO_DESKTOP_FILE_NAME_LOG="$names_log" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        exec sh -c "exec $exec_line") >"$work/program.log" 2>&1 &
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

echo "-- with USR it opens the main window on the post office EMAH names, of the entry's window class"
USR=JOHN start_from_entry
wid=$(wait_window --any '^Sie Haben Alte Post$')
expect_staged_program
# A desktop whose entry is named by the program's id finds the program's
# windows by their class, which the entry names.
wm_class=$(xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[[ "$wm_class" == "$(sed -n 's/^StartupWMClass=//p' "$entry")" ]] ||
    fail "the window's class is '$wm_class', the entry's StartupWMClass '$(sed -n 's/^StartupWMClass=//p' "$entry")'"
restore_window "$wid"
wait_title "$wid" '^Mailbox \(John Miller\)$'
stop_program

echo "-- the program names the installed entry as its desktop entry"
want=$(basename "$entry" .desktop)
[[ -f "$names_log" ]] || fail "the program named no desktop entry (QGuiApplication::setDesktopFileName)"
while read -r name; do
    [[ "$name" == "$want" ]] || fail "the program names its desktop entry '$name', the installed one is $want"
done <"$names_log"

echo "desktop_entry_starts: 3 passed, 0 failed"
