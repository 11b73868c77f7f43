#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every ratio of start-up and listing in one run: the program's start-up
# against the bare reference program (startup_vs_bare.sh: wall time, CPU
# time, peak memory on 5,000 users and 999 messages), then parcelo-admin list
# against mblaze's mscan over the same 999 messages (admin_list_vs_mscan.sh),
# then start-up and parcelo-admin send on the private Samba share against
# the sequential and the parallel bare reference (startup_on_share.sh; as
# root only, as the share needs smbd; -S leaves it out).
# What they need comes with `scripts/setup.sh --bench`.
#   bench/ratios.sh [-n RUNS] [-b BUILD_DIR] [-d DISPLAY_NUMBER] [-S]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=10
build=$here/../build
display=87
share=1
while getopts n:b:d:S opt; do
    case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    d) display=$OPTARG ;;
    S) share= ;;
    *) echo "usage: $0 [-n RUNS] [-b BUILD_DIR] [-d DISPLAY_NUMBER] [-S]" >&2; exit 2 ;;
    esac
done

echo "== Start-up to the main window, against the bare reference"
bash "$here/startup_vs_bare.sh" -n "$runs" -b "$build" -d "$display"
echo
echo "== parcelo-admin list against mscan"
# The listing takes milliseconds: three times the runs for a steady median.
bash "$here/admin_list_vs_mscan.sh" "$build/src/parcelo-admin" $((3 * runs + 1))
echo
echo "== On the network share: start-up and send, against the sequential and the parallel reference"
if [[ -z $share ]]; then
    echo "left out (-S)"
elif [[ $(id -u) -ne 0 ]]; then
    echo "left out: the share needs root"
else
    # Each start-up on the share takes seconds: half the runs, at least three.
    bash "$here/startup_on_share.sh" -n $(((runs + 1) / 2 > 3 ? (runs + 1) / 2 : 3)) -b "$build" -d $((display + 1))
fi
