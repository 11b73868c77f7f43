#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Parcelo and runs every test; builds and runs
# them again with AddressSanitizer and UndefinedBehaviorSanitizer; fuzzes the
# file readers for a minute. As root the post office is put on internet mail
# through a real Postfix, and the tests of delivery and registration between
# workstations run once more on a real network share. Every stage runs even
# when one before it failed; a summary of all of them closes the output, and
# the exit status is non-zero when any stage failed. Logs: build/ctest.log,
# build/ctest-mail.log, build/ctest-share.log, build-sanitize/ctest.log and
# build-fuzz/fuzz_<target>.log (libFuzzer's commentary, kept off the screen).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=$(nproc)
fuzz_seconds=60

# --- stages and the summary ----------------------------------------------------

stage_names=() stage_results=() stage_seconds=()
failed=0
current_stage=''
stage_began=0

stage_begin() { # NAME
    current_stage=$1
    stage_began=$SECONDS
    echo
    echo "== $1"
}

stage_record() { # NAME STATUS SECONDS RESULT
    stage_names+=("$1")
    stage_seconds+=("$3")
    stage_results+=("$4")
    [[ $2 -eq 0 ]] || failed=1
}

stage_end() { # STATUS RESULT
    stage_record "$current_stage" "$1" $((SECONDS - stage_began)) "$2"
    current_stage=
}

duration() { # SECONDS
    printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

print_summary() {
    local i
    echo
    echo "== Summary ($jobs cores)"
    for i in "${!stage_names[@]}"; do
        printf '  %-34s %7s  %s\n' "${stage_names[i]}" "$(duration "${stage_seconds[i]}")" "${stage_results[i]}"
    done
    printf '  %-34s %7s  %s\n' "All" "$(duration "$SECONDS")" "$( ((failed)) && echo FAILED || echo passed)"
    echo "Logs: build/ctest.log, build/ctest-mail.log, build/ctest-share.log, build-sanitize/ctest.log, build-fuzz/fuzz_<target>.log"
}

# "passed: N of K tests" or "FAILED: M of K tests failed: names", from ctest's
# closing lines in LOG; STATUS is ctest's exit status.
ctest_summary() { # LOG STATUS
    local log=$1 status=$2 re='([0-9]+)% tests passed, ([0-9]+) tests? failed out of ([0-9]+)' line names=()
    local failed_count='' total='' listing=''
    while IFS= read -r line; do
        if [[ $line =~ $re ]]; then
            failed_count=${BASH_REMATCH[2]}
            total=${BASH_REMATCH[3]}
        elif [[ $line == "The following tests FAILED:" ]]; then
            listing=1
        elif [[ -n $listing && $line =~ ^[[:space:]]+[0-9]+\ -\ ([^ ]+) ]]; then
            names+=("${BASH_REMATCH[1]}")
        else
            listing=
        fi
    done <"$log"
    if [[ -z $total ]]; then
        echo "FAILED: ctest ended without a result (exit status $status)"
    elif [[ $failed_count -eq 0 && $status -eq 0 ]]; then
        echo "passed: $total of $total tests"
    elif [[ $failed_count -eq 0 ]]; then
        echo "FAILED: ctest exit status $status, though all $total tests passed"
    else
        echo "FAILED: $failed_count of $total tests failed: ${names[*]}"
    fi
}

# run_suite NAME BUILD_DIR CTEST_EXCLUDE_REGEX [CMAKE_ARGS...]
run_suite() {
    local name=$1 dir=$2 exclude=$3
    shift 3
    local log=$dir/ctest.log filter=() status=0
    [[ -n $exclude ]] && filter=(-E "$exclude")
    stage_begin "$name"
    mkdir -p "$dir"
    rm -f "$log"
    if ! cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null; then
        stage_end 1 "FAILED: cmake could not configure $dir"
        return 0
    fi
    if ! cmake --build "$dir" -j"$jobs"; then
        stage_end 1 "FAILED: the build failed"
        return 0
    fi
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 "${filter[@]}") 2>&1 | tee -i "$log" || status=$?
    stage_end "$status" "$(ctest_summary "$log" "$status")"
    # ctest ends normally after Ctrl+C, marking the tests it stopped, so the
    # shell never sees the interrupt itself: stop here as it would.
    if grep -q '(INTERRUPT)$' "$log"; then
        stage_results[-1]="interrupted; ${stage_results[-1]}"
        exit 130
    fi
}

# --- the network share -----------------------------------------------------------

share_state=''
# The tests that run on the share, and only there (ctest's regular expression).
share_tests='_share$'

stop_share() {
    [[ -n $share_state ]] || return 0
    bash "$top/scripts/smbshare.sh" stop "$share_state" >/dev/null 2>&1 || true
    rm -rf "$share_state"
    share_state=
    # Later stages must not look for a share that is gone.
    unset PARCELO_SHARE_DIR PARCELO_SHARE_DIR2
}

on_exit() {
    local status=$?
    stop_share
    if [[ -n $current_stage ]]; then
        stage_end 1 "FAILED: did not finish"
    fi
    print_summary
    if [[ $status -eq 0 && $failed -ne 0 ]]; then
        status=1
    fi
    exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the stages --------------------------------------------------------------------

stage_begin "Install what is missing"
bash scripts/setup.sh --test
stage_end 0 "done"

stage_begin "Formatting"
if bash scripts/format.sh --check; then
    stage_end 0 "passed: every C++ file as .clang-format says"
else
    stage_end 1 "FAILED: files differ from .clang-format (scripts/format.sh formats them)"
fi

stage_begin "Licence lines"
if bash scripts/spdx.sh --check; then
    stage_end 0 "passed: every source file names its licence"
else
    stage_end 1 "FAILED: files without the SPDX line (scripts/spdx.sh adds it)"
fi

# The test on a real Postfix runs in its own stage, as root.
mail_tests='^mail\.'

run_suite "Build and test" "$top/build" "$share_tests|$mail_tests"

# The post office on internet mail: a Postfix of the test's own on this
# machine (its own configuration directory, queue and account, no listener)
# and a provider's SMTP server of aiosmtpd on 127.0.0.1, configured from
# docs/DEPLOY.md's lines (tests/mail/internet_mail.sh). Postfix's master
# needs root; without it the stage is skipped.
stage_begin "Internet mail"
mail_log=$top/build/ctest-mail.log
rm -f "$mail_log"
if [[ $(id -u) -ne 0 ]]; then
    stage_end 0 "skipped: not root (Postfix's master needs root)"
else
    mail_status=0
    (cd "$top/build" && ctest --output-on-failure --timeout 300 -R "$mail_tests") 2>&1 | tee -i "$mail_log" || mail_status=$?
    # A skipped test's own line (why) is in ctest's record of the run.
    skipped=$(sed -n 's/^skipped: //p' "$top/build/Testing/Temporary/LastTest.log" 2>/dev/null | head -n1)
    if [[ $mail_status -eq 0 ]] && grep -q '(Skipped)' "$mail_log"; then
        stage_end 0 "skipped: ${skipped:-see build/ctest-mail.log}"
    else
        stage_end "$mail_status" "$(ctest_summary "$mail_log" "$mail_status")"
    fi
fi

# The tests of delivery and registration between workstations run once more on
# a real network share: a private Samba server on 127.0.0.1, mounted twice
# through FUSE (two workstations). With them runs the deployment guide's test
# (share.guide_two_users_share), which sets up a share of its own from
# docs/DEPLOY.md's lines, for two accounts of its own. The server needs root;
# without it they are skipped.
start_share() {
    share_state=$(mktemp -d /tmp/parcelo-share.XXXXXX)
    if PARCELO_SHARE_DIR=$(bash scripts/smbshare.sh start "$share_state") &&
        PARCELO_SHARE_DIR2=$(bash scripts/smbshare.sh attach "$share_state"); then
        export PARCELO_SHARE_DIR PARCELO_SHARE_DIR2
        echo "Share mounted at $PARCELO_SHARE_DIR and $PARCELO_SHARE_DIR2"
        return 0
    fi
    return 1
}

# Runs the share's tests in build/, output to LOG.
run_share_tests() { # LOG
    local status=0
    (cd "$top/build" && ctest --output-on-failure --timeout 900 -R "$share_tests") 2>&1 | tee -i "$1" || status=$?
    return "$status"
}

stage_begin "Network share"
share_log=$top/build/ctest-share.log
rm -f "$share_log" "$top/build/ctest-share-hung.log"
if [[ $(id -u) -ne 0 ]]; then
    stage_end 0 "skipped: not root (the Samba server needs root)"
elif ! start_share; then
    stage_end 1 "FAILED: the share did not start (see smbshare's messages above)"
else
    share_status=0
    run_share_tests "$share_log" || share_status=$?
    share_retry=''
    # smbnetfs, the FUSE client the share is mounted with, now and then stops
    # answering: a call into the mount then blocks until the test's time is
    # up. That is the test machine's client, not the program: such a run is
    # repeated once on a freshly started share, and the summary says so. A
    # test that fails in any other way is never repeated.
    if [[ $share_status -ne 0 ]] && grep -q 'Test function timed out' "$share_log"; then
        mv "$share_log" "$top/build/ctest-share-hung.log"
        echo "The share stopped answering (build/ctest-share-hung.log); once more on a fresh share."
        stop_share
        share_retry=" on a fresh share, after the first run hung in the share's client (build/ctest-share-hung.log)"
        if start_share; then
            share_status=0
            run_share_tests "$share_log" || share_status=$?
        else
            echo "the share did not start again" >"$share_log"
            share_status=1
        fi
    fi
    stage_end "$share_status" "$(ctest_summary "$share_log" "$share_status")$share_retry"
fi
stop_share

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The network-share run is slow (every call crosses the share) and its code is
# the one the local load test already runs under the sanitizers.
run_suite "Sanitizer build and test" "$top/build-sanitize" "$share_tests|$mail_tests" -DPARCELO_SANITIZE=ON -DPARCELO_BUILD_BENCH=OFF

stage_begin "Fuzz the readers"
fuzz_status=0
bash scripts/fuzz.sh "$fuzz_seconds" || fuzz_status=$?
fuzz_logs=()
for fuzz_log in "$top"/build-fuzz/fuzz_*.log; do
    [[ -f $fuzz_log ]] && fuzz_logs+=("$fuzz_log")
done
if ((${#fuzz_logs[@]})); then
    # Runs summed over the targets.
    runs=0 crash=
    for fuzz_log in "${fuzz_logs[@]}"; do
        target_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz_log" | tail -n1)
        runs=$((runs + ${target_runs:-0}))
        # libFuzzer stops at the first crash, leak, timeout or out-of-memory and
        # writes the input that caused it.
        found=$(sed -n -E 's/.*Test unit written to (.*\/(crash|leak|timeout|oom)-.*)/\1/p' "$fuzz_log" | tail -n1)
        [[ -z $found ]] || crash=$found
    done
    if [[ $fuzz_status -eq 0 ]]; then
        stage_end 0 "passed: $runs runs in $fuzz_seconds s, no crash"
    elif [[ -n $crash ]]; then
        stage_end 1 "FAILED: a crash after $runs runs; input: ${crash#"$top"/}"
    else
        stage_end 1 "FAILED: fuzz.sh exit status $fuzz_status after $runs runs"
    fi
else
    stage_end 1 "FAILED: the fuzz targets did not build"
fi
