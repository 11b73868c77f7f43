#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each over its seed corpus for a bounded
# time. Fails on any crash or sanitizer report.
#   scripts/fuzz.sh [SECONDS]      default 60
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
seconds=${1:-60}

bash scripts/setup.sh --fuzz
build=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARCELO_FUZZ=ON \
    -DPARCELO_BUILD_TESTS=OFF -DPARCELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_records

# The seeds stay as committed; what the fuzzer finds goes to a working corpus.
work=$build/corpus/records
mkdir -p "$work"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/fuzz/fuzz_records" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" "$work" "$top/fuzz/corpus/records"
echo "fuzz_records: no crash in $seconds seconds"
