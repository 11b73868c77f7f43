#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of the program against its floor, the bare reference program
# (bare_reference.cpp), as whole processes side by side: both read a post
# office of 5,000 users and show the list of a mailbox of 999 messages. Each
# is started N times, alternately, under one Xvfb with openbox; each run goes
# from exec to the main window shown (PARCELO_EXIT_WHEN_SHOWN=1 makes both
# end there, by the same rule). Page caches are not dropped: one warm-up run
# of each comes first and is not counted. Prints the medians of wall time,
# CPU time (user + sys of the process) and peak memory (max RSS), and the
# ratios program / reference. With -w WIDTH a third command runs in the same
# rotation: the reference reading WIDTH files at once (the floor of reads kept
# in flight), and the ratios against it are printed too.
#   startup_vs_bare.sh [-n RUNS] [-b BUILD_DIR] [-p POST_OFFICE] [-d DISPLAY_NUMBER] [-w WIDTH]
# The post office is made under a temporary directory unless -p names one
# (made there when it does not exist yet). The user logs in without a
# password, by the id on the command line, as a user with mail waiting.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=10
build=$here/../build
po=
display=87
width=
while getopts n:b:p:d:w: opt; do
    case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    p) po=$OPTARG ;;
    d) display=$OPTARG ;;
    w) width=$OPTARG ;;
    *) exit 2 ;;
    esac
done
user=MILLERJO
prog=$(readlink -f "$build/src/parcelo")
ref=$(readlink -f "$build/bench/bare_reference")
[[ -x "$prog" && -x "$ref" ]] || { echo "build first: $build/src/parcelo and $build/bench/bare_reference" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
    [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [[ -z "$po" ]]; then
    po=$work/po
fi
if [[ ! -d "$po/$user" ]]; then
    echo "writing a post office of 5000 users and 999 messages in $po"
    python3 "$here/make_post_office.py" "$po" --users 5000 --messages 999 --user "$user"
fi

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 || { echo "Xvfb :$display did not start" >&2; exit 1; }
DISPLAY=":$display" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5

# One run: wall time from fork to the process's end, its own rusage.
export PROG=$prog REF=$ref PO=$po USERID=$user RUNS=$runs WIDTH=$width
env -u USR -u EMAH -u EMAF -u EMAT -u EMAS -u EMAW -u PARCELO_DRIVES \
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb PARCELO_EXIT_WHEN_SHOWN=1 python3 - <<'EOF'
import os, signal, statistics, subprocess, sys, time

prog, ref, po, user, runs = os.environ["PROG"], os.environ["REF"], os.environ["PO"], os.environ["USERID"], int(os.environ["RUNS"])
commands = {"program": [prog, user], "reference": [ref, po, user]}
width = os.environ["WIDTH"]
if width:
    commands[f"parallel {width}"] = [ref, po, user, width]

def run(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=po, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A program that stops at a box instead of its window would wait for good.
    signal.signal(signal.SIGALRM, lambda *_: sys.exit(f"{cmd[0]} did not show its window in 180 s"))
    signal.alarm(180)
    try:
        _, status, ru = os.wait4(p.pid, 0)
    except BaseException:
        p.kill()
        raise
    finally:
        signal.alarm(0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd[0]} ended with status {status}")
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss / 1024.0

# The reference must do all the work it stands for: every registry file and
# every message of the list.
said = subprocess.run(commands["reference"], cwd=po, capture_output=True, text=True,
                      env=dict(os.environ, PARCELO_EXIT_WHEN_SHOWN="1"), timeout=180).stdout
if "5000 registry entries, 999 list lines" not in said:
    sys.exit(f"the reference did not read the whole post office: {said.strip()!r}")
for name in commands:  # warm-up, not counted
    run(commands[name])
results = {name: [] for name in commands}
for _ in range(runs):
    for name in commands:
        results[name].append(run(commands[name]))

def median(name, i):
    return statistics.median(r[i] for r in results[name])

print(f"{runs} runs each, alternately, after one warm-up run of each (page caches warm)")
print(f"{'':12} {'wall s':>8} {'cpu s':>8} {'max RSS MiB':>12}")
for name in commands:
    print(f"{name:12} {median(name, 0):8.3f} {median(name, 1):8.3f} {median(name, 2):12.1f}")
ratios = [median("program", i) / median("reference", i) for i in range(3)]
print(f"{'ratio':12} {ratios[0]:7.2f}x {ratios[1]:7.2f}x {ratios[2]:11.2f}x   (aim: 2x, 2x, 1.5x)")
if width:
    ratios = [median("program", i) / median(f"parallel {width}", i) for i in range(3)]
    print(f"{'ratio par.':12} {ratios[0]:7.2f}x {ratios[1]:7.2f}x {ratios[2]:11.2f}x   (against the parallel reference)")
EOF
