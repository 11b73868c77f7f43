#!/usr/bin/env bash
# Installs what is missing, builds Parcelo and runs every test; then builds and
# runs them again with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh --test
jobs=$(nproc)

# The load test runs a second time on a real network share (a private Samba
# server on 127.0.0.1, mounted twice through FUSE: two workstations). The
# server needs root; without it that test is skipped (CI runs as root).
if [[ $(id -u) -eq 0 ]]; then
    share_state=$(mktemp -d /tmp/parcelo-share.XXXXXX)
    stop_share() { bash "$top/scripts/smbshare.sh" stop "$share_state" >/dev/null 2>&1 || true; rm -rf "$share_state"; }
    trap stop_share EXIT
    PARCELO_SHARE_DIR=$(bash scripts/smbshare.sh start "$share_state")
    PARCELO_SHARE_DIR2=$(bash scripts/smbshare.sh attach "$share_state")
    export PARCELO_SHARE_DIR PARCELO_SHARE_DIR2
else
    echo "Not root: the network-share run of the load test is skipped."
fi

# run_suite BUILD_DIR CTEST_EXCLUDE_REGEX [CMAKE_ARGS...]
run_suite() {
    local dir=$1 exclude=$2; shift 2
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 ${exclude:+-E "$exclude"})
}

echo "== Build and test"
run_suite "$top/build" ""

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The network-share run is slow (every call crosses the share) and its code is
# the one the local load test already runs under the sanitizers.
run_suite "$top/build-sanitize" "tst_delivery_load_share" -DPARCELO_SANITIZE=ON -DPARCELO_BUILD_BENCH=OFF

echo "== Fuzz the record reader"
bash scripts/fuzz.sh 60
