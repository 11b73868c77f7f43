#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up where users wait for it: the post office of 5,000 users and a
# mailbox of 999 messages on the private Samba share (scripts/smbshare.sh),
# reached through its FUSE mount as a workstation reaches the file server.
# Three measurements, each with interleaved runs and medians:
#   1. reads in flight: the bare reference's wall time reading the files one
#      after another and with 8 to 64 reads at once (-s), what the share gains
#      from more of them;
#   2. start-up to the main window under Xvfb (startup_vs_bare.sh): the
#      program against the reference reading one file after another (the
#      floor of a sequential read) and against the reference reading WIDTH at
#      once (-w, the floor of a parallel read), with the ratios;
#   3. parcelo-admin send --to ID, one message to a registered id.
# Needs root (smbd does) and what `scripts/setup.sh --bench` installs.
#   startup_on_share.sh [-n RUNS] [-b BUILD_DIR] [-d DISPLAY_NUMBER] [-w WIDTH] [-s "WIDTHS"]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=5
build=$here/../build
display=88
width=8
widths="1 8 16 32 64"
while getopts n:b:d:w:s: opt; do
    case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    d) display=$OPTARG ;;
    w) width=$OPTARG ;;
    s) widths=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-b BUILD_DIR] [-d DISPLAY_NUMBER] [-w WIDTH] [-s WIDTHS]" >&2; exit 2 ;;
    esac
done
[[ $(id -u) -eq 0 ]] || { echo "the share needs root (smbd)" >&2; exit 2; }
build=$(readlink -f "$build")
ref=$build/bench/bare_reference
admin=$build/src/parcelo-admin
[[ -x "$ref" && -x "$admin" ]] || { echo "build first: $ref and $admin" >&2; exit 1; }
user=MILLERJO

work=$(mktemp -d /tmp/parcelo-bench-share.XXXXXX)
cleanup() {
    bash "$here/../scripts/smbshare.sh" stop "$work/smb" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mounted=$(bash "$here/../scripts/smbshare.sh" start "$work/smb")
# Written on the server's side of the share, which serves it as it stands:
# seconds instead of the minutes 11,000 files through the mount would take.
python3 "$here/make_post_office.py" "$work/smb/share/po" --users 5000 --messages 999 --user "$user" >/dev/null
po=$mounted/po
[[ -d "$po/$user" ]] || { echo "the post office does not show on the share: $po" >&2; exit 1; }

echo "-- reads in flight: the bare reference on the share, median of $runs interleaved runs"
export REF=$ref PO=$po USERID=$user RUNS=$runs WIDTHS=$widths
env -u USR -u EMAH -u PARCELO_DRIVES QT_QPA_PLATFORM=offscreen PARCELO_EXIT_WHEN_SHOWN=1 python3 - <<'EOF'
import os, statistics, subprocess, time
ref, po, user, runs = os.environ["REF"], os.environ["PO"], os.environ["USERID"], int(os.environ["RUNS"])
widths = os.environ["WIDTHS"].split()
times = {w: [] for w in widths}
for _ in range(runs):
    for w in widths:
        start = time.perf_counter()
        subprocess.run([ref, po, user, w], cwd=po, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=180)
        times[w].append(time.perf_counter() - start)
base = statistics.median(times[widths[0]])
print(f"{'in flight':>10} {'wall s':>8} {'speed-up':>9}")
for w in widths:
    m = statistics.median(times[w])
    print(f"{w:>10} {m:8.2f} {base / m:8.2f}x")
EOF

echo
echo "-- start-up to the main window on the share"
bash "$here/startup_vs_bare.sh" -n "$runs" -b "$build" -p "$po" -d "$display" -w "$width"

echo
echo "-- parcelo-admin send --to ID on the share, median of $runs runs"
export ADMIN=$admin
env -u USR -u EMAH -u PARCELO_DRIVES python3 - <<'EOF'
import os, statistics, subprocess, time
admin, po, user, runs = os.environ["ADMIN"], os.environ["PO"], os.environ["USERID"], int(os.environ["RUNS"])
to = sorted(n[:-4] for n in os.listdir(po) if n.upper().endswith(".USR") and n[:-4] != user)[0]
times = []
for _ in range(runs):
    # A mailbox takes 999 messages: each run's one is taken away again.
    before = set(os.listdir(os.path.join(po, to)))
    start = time.perf_counter()
    subprocess.run([admin, "send", "--from", user, "--to", to, "--subject", "Messung"], cwd=po, input=b"x\n",
                   stdout=subprocess.DEVNULL, check=True, timeout=180)
    times.append(time.perf_counter() - start)
    for name in set(os.listdir(os.path.join(po, to))) - before:
        os.remove(os.path.join(po, to, name))
print(f"send --to {to}: {statistics.median(times):.3f} s   (aim: 0.5 s)")
EOF
