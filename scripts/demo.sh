#!/usr/bin/env bash
# Installs what is missing, builds Parcelo and starts it on the demo post office
# (written on first use into demo-postoffice/ beside this checkout's sources).
#   scripts/demo.sh           log in through the log-in dialog
#   scripts/demo.sh ANNA      log in as ANNA (start a second copy as another user)
# The demo users are JOHN ("Miller, John"), ANNA and BERND.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target parcelo

[[ -d "$top/demo-postoffice" ]] || bash scripts/make-demo-postoffice.sh "$top/demo-postoffice"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: start Parcelo from a desktop session." >&2
    exit 1
fi
# The post office is drive P: of the program.
export PARCELO_DRIVES="P=$top/demo-postoffice"
export EMAH='P:\'
exec "$top/build/src/parcelo" "$@"
