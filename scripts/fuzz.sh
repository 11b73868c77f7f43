#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs every one over its seed corpus: the
# record reader (fuzz_records), a registry file as the registry scan reads it
# (fuzz_registry), the options file (fuzz_options), the password file
# (fuzz_password) and the gateway's conversion of an internet message
# (fuzz_gateway). Fails on any crash, sanitizer report or broken promise.
#   scripts/fuzz.sh [SECONDS]           SECONDS in all (default 60), split evenly
#                                       between the targets, one after another
#   scripts/fuzz.sh --runs N [--jobs J] each target for N executions, J targets
#                                       at a time (default 4): the long run
#   scripts/fuzz.sh --merge             folds what the runs found
#                                       (build-fuzz/corpus/<target>) and the
#                                       hand-made seeds (fuzz/seeds.py) into
#                                       fuzz/corpus/<target>, minimized (inputs
#                                       named found-*, which once broke a reader,
#                                       stay as they are)
# libFuzzer's running commentary goes to build-fuzz/fuzz_<target>.log; printed
# here are each target's closing figures, and after a crash the report from
# its log.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build-fuzz
targets=(records registry options password gateway)

mode=seconds seconds=60 runs=0 jobs=4
while [[ $# -gt 0 ]]; do
    case $1 in
        --runs) mode=runs runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --merge) mode=merge; shift ;;
        [0-9]*) seconds=$1; shift ;;
        *) echo "usage: $0 [SECONDS] | --runs N [--jobs J] | --merge" >&2; exit 2 ;;
    esac
done

# Logs left by an earlier run must not speak for this one.
[[ $mode == merge ]] || rm -f "$build"/fuzz_*.log "$build"/fuzz_*.result

bash scripts/setup.sh --fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARCELO_FUZZ=ON \
    -DPARCELO_BUILD_TESTS=OFF -DPARCELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The records target reads inputs past one read chunk of the record reader
# (4096 bytes), and a mail message with an attachment is longer than that;
# the files of the others are short.
max_len() { [[ $1 == records || $1 == gateway ]] && echo 16384 || echo 4096; }

if [[ $mode == merge ]]; then
    seeds=$build/seeds
    rm -rf "$seeds"
    python3 "$top/fuzz/seeds.py" "$seeds"
    for t in "${targets[@]}"; do
        merged=$build/merged/$t
        rm -rf "$merged"
        mkdir -p "$merged" "$build/corpus/$t" "$top/fuzz/corpus/$t"
        "$build/fuzz/fuzz_$t" -merge=1 -max_len="$(max_len "$t")" "$merged" "$top/fuzz/corpus/$t" "$seeds/$t" \
            "$build/corpus/$t" >"$build/merge_$t.log" 2>&1
        # Inputs that once broke a reader keep their names (found-*), merged or not.
        find "$top/fuzz/corpus/$t" -maxdepth 1 -type f -name 'found-*' -exec cp {} "$merged/" \;
        rm -rf "${top:?}/fuzz/corpus/$t"
        mv "$merged" "$top/fuzz/corpus/$t"
        echo "fuzz_$t: $(find "$top/fuzz/corpus/$t" -type f | wc -l) inputs in fuzz/corpus/$t"
    done
    exit 0
fi

# Python's own e-mail test messages, where they are installed, are seeds of
# the gateway's target too; they stay where Python keeps them (they are
# Python's, under its licence), never copied into fuzz/corpus.
python_mail=/usr/lib/python3.11/test/test_email/data

# One target: runs it, prints its figures; fails on a crash.
fuzz_one() { # TARGET LIMIT...
    local t=$1 log=$build/fuzz_$1.log work=$build/corpus/$1 status=0 began=$SECONDS
    shift
    local more=()
    [[ $t == gateway && -d $python_mail ]] && more=("$python_mail")
    # The seeds stay as committed; what the fuzzer finds goes to a working corpus.
    mkdir -p "$work" "$build/crashes/$t"
    "$build/fuzz/fuzz_$t" "$@" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$t/" "$work" "$top/fuzz/corpus/$t" "${more[@]}" >"$log" 2>&1 || status=$?
    local took=$((SECONDS - began))
    # -print_final_stats prints these also when the run ends on a crash.
    local ran speed cov
    ran=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
    cov=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse)' "$log" | tail -n1 |
        sed -n -E 's/.* cov: ([0-9]+) ft: ([0-9]+).*/cov \1, ft \2/p')
    if [[ $status -ne 0 ]]; then
        # The report starts at the sanitizer's, the target's or libFuzzer's first word.
        local first artifact
        first=$(grep -n -m1 -E '^==[0-9]+==|^==fuzz==|runtime error:|ERROR: libFuzzer' "$log" | cut -d: -f1 || true)
        if [[ -n $first ]]; then
            tail -n +"$first" "$log" >&2
        else
            tail -n 40 "$log" >&2
        fi
        artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n1)
        echo "fuzz_$t: FAILED (exit status $status) after ${ran:-no} runs; input: ${artifact:-none written}" >&2
        return 1
    fi
    echo "fuzz_$t: ${ran:-?} runs in $took s (${speed:-?}/s; ${cov:-no coverage figures}), no crash"
}

status=0
if [[ $mode == seconds ]]; then
    each=$((seconds / ${#targets[@]}))
    ((each > 0)) || each=1
    echo "fuzzing ${targets[*]} for $each seconds each; logs: build-fuzz/fuzz_<target>.log"
    for t in "${targets[@]}"; do
        fuzz_one "$t" -max_total_time="$each" || status=1
    done
else
    echo "fuzzing ${targets[*]} for $runs runs each, $jobs at a time; logs: build-fuzz/fuzz_<target>.log"
    for t in "${targets[@]}"; do
        while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
            wait -n || true
        done
        fuzz_one "$t" -runs="$runs" >"$build/fuzz_$t.result" 2>&1 &
    done
    wait
    for t in "${targets[@]}"; do
        cat "$build/fuzz_$t.result"
        tail -n1 "$build/fuzz_$t.result" | grep -q ', no crash$' || status=1
    done
fi
exit $status
