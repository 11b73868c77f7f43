#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Parcelo and starts it on the demo post office
# (written on first use into demo-postoffice/ at the top of this checkout; what
# the program does there - new users, read, archived and deleted messages - is
# kept for the next start).
#   scripts/demo.sh                   log in through the log-in dialog
#   scripts/demo.sh ANNA              log in as ANNA (start a second copy as another user)
#   scripts/demo.sh --reset [USERID]  write the demo post office afresh first
# The demo users are JOHN ("Miller, John"), ANNA and BERND.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
office=$top/demo-postoffice

reset=''
if [[ ${1:-} == --reset ]]; then
    reset=1
    shift
fi

bash scripts/setup.sh
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target parcelo parcelo-admin

if [[ -n $reset ]]; then
    rm -rf -- "$office"
fi
[[ -d "$office" ]] || bash scripts/make-demo-postoffice.sh "$office"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: start Parcelo from a desktop session." >&2
    exit 1
fi
# The post office is drive P: of the program.
export PARCELO_DRIVES="P=$office"
# shellcheck disable=SC1003 # a backslash, not an escaped quote
export EMAH='P:\'
exec "$top/build/src/parcelo" "$@"
