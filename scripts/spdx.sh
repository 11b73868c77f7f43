#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence's SPDX line at the top of each source file that lacks it,
# in that file's comment form: "// " for C++, "# " for shell, Python, CMake
# and desktop entries (after a #! line), ".\" " for manual pages and an XML
# comment for XML and SVG (after the <?xml ...?> declaration).
#   scripts/spdx.sh [--check] [PATH...]
# PATH: files or directories, of the files git knows (default: the whole
# tree). --check changes nothing: it lists the files without the line and
# fails if there are any. Data files (pictures, fuzz corpora, the copyright
# file, the changelog template, documentation) and dot-directories are left
# out, but for the continuous integration's script.
set -euo pipefail
tag="SPDX-License-Identifier: MIT"
check=
if [[ ${1:-} == --check ]]; then
    check=1
    shift
fi
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# comment_form FILE: how FILE's line is written, empty for a file left out.
comment_form() {
    case $1 in
        .ci/run) echo "# $tag" ;;
        .*/* | */.*) ;;
        *.cpp | *.h | *.hpp | *.c) echo "// $tag" ;;
        *.sh | *.bash | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.desktop) echo "# $tag" ;;
        *.[1-8]) echo ".\\\" $tag" ;;
        *.xml | *.svg | *.html) echo "<!-- $tag -->" ;;
    esac
}

# has_line FILE: the line is the first, or the second after a #! line or an
# XML declaration.
has_line() {
    local first second
    { IFS= read -r first || true; IFS= read -r second || true; } <"$1"
    [[ $first == *"$tag"* ]] && return 0
    [[ ($first == '#!'* || $first == '<?xml'*) && $second == *"$tag"* ]]
}

missing=()
while IFS= read -r -d '' file; do
    form=$(comment_form "$file")
    [[ -n $form && -f $file ]] || continue
    has_line "$file" && continue
    missing+=("$file")
    [[ -n $check ]] && continue
    first=$(head -n1 "$file")
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then
        { printf '%s\n%s\n' "$first" "$form"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { printf '%s\n' "$form"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
done < <(git ls-files -z -- "${@:-.}")

if [[ -n $check ]]; then
    if ((${#missing[@]})); then
        printf '%s\n' "${missing[@]}"
        echo "spdx.sh: ${#missing[@]} files without the line \"$tag\" (scripts/spdx.sh adds it)" >&2
        exit 1
    fi
    exit 0
fi
((${#missing[@]} == 0)) || printf 'added to %s\n' "${missing[@]}"
