# SPDX-License-Identifier: MIT
# Shared pieces of the end-to-end tests: an Xvfb display with the openbox
# window manager, the program under test started in the background, and
# xdotool helpers that wait for windows by title. Sourced, not run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The start of every test: a work directory ($work) removed at the end with
# the program and the display, and the display started.
begin_test() {
    work=$(mktemp -d)
    trap 'stop_program; stop_accessibility_bus; stop_x; rm -rf "$work"' EXIT
    start_x
}

# The accessibility bus, for tests that read the program as a screen reader
# does: a session bus of the test's own with at-spi's bus on it, and Qt's
# bridge switched on for the program started after it. pyatspi is Debian's,
# for Debian's interpreter.
python=/usr/bin/python3
at_spi_launcher=/usr/libexec/at-spi-bus-launcher

need_accessibility_bus() {
    command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed (package dbus)"
    [[ -x $at_spi_launcher ]] || fail "at-spi-bus-launcher is not installed (package at-spi2-core)"
    "$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (package python3-pyatspi)"
}

start_accessibility_bus() {
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
    bus_pid=$(head -n1 "$work/bus.pid")
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    "$at_spi_launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    launcher_pid=$!
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

stop_accessibility_bus() {
    [[ -n "${launcher_pid:-}" ]] && kill "$launcher_pid" 2>/dev/null || true
    [[ -n "${bus_pid:-}" ]] && kill "$bus_pid" 2>/dev/null || true
}

start_x() {
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    local dfile=$work/display
    : >"$dfile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dfile" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$dfile" ]] && break
        sleep 0.1
    done
    [[ -s "$dfile" ]] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$dfile")"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
}

stop_x() {
    [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}

start_program() {
    (cd "$po" && exec "$prog" "$@") >"$work/program.log" 2>&1 &
    prog_pid=$!
}

stop_program() {
    if [[ -n "${prog_pid:-}" ]]; then
        kill "$prog_pid" 2>/dev/null || true
        wait "$prog_pid" 2>/dev/null || true
        prog_pid=""
    fi
}

# Prints the id of the first visible window whose title matches the regex.
# With --any, windows that are not mapped (minimized ones) count too.
wait_window() {
    local only=(--onlyvisible)
    if [[ "$1" == --any ]]; then only=(); shift; fi
    local pattern=$1 id
    for _ in $(seq 150); do
        id=$(xdotool search "${only[@]}" --name "$pattern" 2>/dev/null | head -n1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        if [[ -n "${prog_pid:-}" ]] && ! kill -0 "$prog_pid" 2>/dev/null; then
            cat "$work/program.log" >&2
            fail "the program ended while waiting for a window titled $pattern"
        fi
        sleep 0.1
    done
    echo "windows:" >&2
    xdotool search --name . 2>/dev/null | while read -r w; do xdotool getwindowname "$w" >&2 || true; done
    fail "no window titled $pattern"
}

wait_gone() {
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    fail "window $1 did not close"
}

wait_file() {
    for _ in $(seq 150); do
        [[ -e "$1" ]] && return 0
        sleep 0.1
    done
    fail "$1 did not appear"
}

wait_title() {
    local id=$1 pattern=$2 t=""
    for _ in $(seq 100); do
        t=$(xdotool getwindowname "$id" 2>/dev/null || true)
        [[ "$t" =~ $pattern ]] && return 0
        sleep 0.1
    done
    fail "window title is '$t', expected $pattern"
}

# Activates a window and types into it: plain words are typed, the names
# Return, Escape and Tab are pressed as keys.
type_into() {
    local id=$1; shift
    # Keys go to the focused window: make sure it is this one first.
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null || true
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$id" ]] && break
        sleep 0.2
    done
    sleep 0.2
    for item in "$@"; do
        case "$item" in
            Return|Escape|Tab) xdotool key --clearmodifiers "$item" ;;
            *) xdotool type --delay 20 -- "$item" ;;
        esac
    done
}

# Puts KEYSYMS onto keys of the display's keymap of their own, one key for
# each argument ("udiaeresis Udiaeresis" gives the capital with Shift), so
# that xdotool types those characters with keys that are there. A character
# that the keymap lacks xdotool types by remapping a spare key just before
# pressing it, and a program that reads the key before it has taken the new
# map in gets the character that key meant before. Call it before the
# program starts, after start_x; the keys are F13 and on (up to twelve).
add_keys() {
    local dir=$work/xkb n=13 keys
    mkdir -p "$dir/symbols"
    {
        echo 'xkb_symbols "added" {'
        for keys in "$@"; do
            echo "    key <FK$n> { [ ${keys// /, } ] };"
            n=$((n + 1))
        done
        echo '};'
    } >"$dir/symbols/added"
    setxkbmap -print | sed -E 's/(xkb_symbols[^"]*"[^"]*)"/\1+added(added)"/' |
        xkbcomp -w 0 -I"$dir" -I/usr/share/X11/xkb - "$DISPLAY" >"$work/xkbcomp.log" 2>&1 ||
        { cat "$work/xkbcomp.log" >&2; fail "the keymap with the keys $* did not load"; }
}

restore_window() {
    xdotool windowmap "$1" 2>/dev/null || true
    xdotool windowactivate --sync "$1" 2>/dev/null || true
}

expect_file_bytes() {
    local file=$1 want
    want=$(printf "$2" | od -An -c)
    [[ -f "$file" ]] || fail "$file was not written"
    local got
    got=$(od -An -c <"$file")
    [[ "$got" == "$want" ]] || fail "$file holds [$got], expected [$want]"
}
