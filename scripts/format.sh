#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats every C++ file of the project with its own .clang-format.
#   scripts/format.sh           rewrites the files that differ
#   scripts/format.sh --check   changes nothing; lists each file that differs
#                               and exits 1 when there is one
# The files are those git tracks (src/, tests/, bench/, fuzz/), so a build
# directory is never read.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (package clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
    "") clang-format -i "${files[@]}" ;;
    --check)
        drift=()
        for f in "${files[@]}"; do
            clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || drift+=("$f")
        done
        if ((${#drift[@]})); then
            printf 'not formatted: %s\n' "${drift[@]}"
            echo "scripts/format.sh formats them"
            exit 1
        fi
        ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
