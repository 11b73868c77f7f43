#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long form of the kill trials (tests/store/tst_kill_trials.cpp), which CI
# runs only in its short form: 1,000 kills of delivery and pick-up and 200 of
# the options write on a local directory, then, as root, 200 and 200 on a
# private network share (scripts/smbshare.sh, two mounts), started for the run
# and stopped after it. Each run prints its seed and its figures.
#
#   tests/store/kill_trials.sh [BUILD_DIR]    (default: build)
#
# PARCELO_KILL_SEED=S repeats the random choices of a run that printed S.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
build=$(realpath -- "${1:-build}")
trials=$build/tests/tst_kill_trials
[[ -x $trials ]] || {
    echo "kill_trials: $trials is not built (cmake --build $build)" >&2
    exit 2
}

status=0
echo "== locally"
PARCELO_KILL_TRIALS=long PARCELO_KILL_ON_SHARE= PARCELO_SHARE_DIR= PARCELO_SHARE_DIR2= "$trials" || status=1

if [[ $(id -u) -ne 0 ]]; then
    echo "== on the share: skipped (the Samba server needs root)"
    exit "$status"
fi
state=$(mktemp -d /tmp/parcelo-kill-share.XXXXXX)
stop_share() {
    bash "$top/scripts/smbshare.sh" stop "$state" >/dev/null 2>&1 || true
    rm -rf "$state"
}
trap stop_share EXIT
echo "== on the share"
share=$(bash scripts/smbshare.sh start "$state")
share2=$(bash scripts/smbshare.sh attach "$state")
PARCELO_KILL_TRIALS=long PARCELO_KILL_ON_SHARE=1 PARCELO_SHARE_DIR=$share PARCELO_SHARE_DIR2=$share2 "$trials" || status=1
exit "$status"
