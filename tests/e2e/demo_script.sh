#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's first commands in its order: scripts/demo.sh, then the
# README's password command on the demo post office. demo.sh runs in a copy
# of the checkout whose package setup does nothing and whose cmake builds by
# handing over, from this build, only the programs demo.sh asks it to build:
# a program the script leaves out is missing for the next command, as it is
# in a fresh checkout.
#   demo_script.sh PATH_TO_PARCELO
set -euo pipefail
prog=$(readlink -f "${1:?usage: demo_script.sh PATH_TO_PARCELO}")
built=$(dirname "$prog")
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$work/checkout
mkdir -p "$top/scripts" "$work/bin"
cp "$source/scripts/demo.sh" "$source/scripts/make-demo-postoffice.sh" "$source/README.md" "$top/scripts/"
mv "$top/scripts/README.md" "$top/README.md"
printf '#!/usr/bin/env bash\n' >"$top/scripts/setup.sh"
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
# Configuring does nothing; building copies the targets asked for.
set -euo pipefail
[[ "\${1:-}" == --build ]] || exit 0
dir=\$2
shift 2
targets=()
while [[ \$# -gt 0 ]]; do
    case "\$1" in
        --target) shift; while [[ \$# -gt 0 && "\$1" != -* ]]; do targets+=("\$1"); shift; done ;;
        *) shift ;;
    esac
done
[[ \${#targets[@]} -gt 0 ]] || { echo "cmake shim: no target named" >&2; exit 1; }
mkdir -p "\$dir/src"
for t in "\${targets[@]}"; do cp "$built/\$t" "\$dir/src/\$t"; done
EOF
chmod +x "$work/bin/cmake"

echo "-- scripts/demo.sh builds and writes the demo post office (no display: it stops there)"
rc=0
(cd "$top" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" bash scripts/demo.sh) >"$work/out" 2>&1 || rc=$?
[[ $rc -eq 1 ]] && grep -q 'No display found' "$work/out" || fail "demo.sh ended with $rc: $(cat "$work/out")"
[[ -f "$top/demo-postoffice/JOHN.USR" ]] || fail "no demo post office"
[[ -x "$top/build/src/parcelo" ]] || fail "demo.sh did not build parcelo"

echo "-- the README's password command, as written there"
command=$(grep -E '^    .*build/src/parcelo-admin passwd JOHN$' "$top/README.md" | sed 's/^    //')
[[ -n "$command" ]] || fail "the README has no password command for JOHN"
rc=0
(cd "$top" && eval "$command") >"$work/out" 2>&1 || rc=$?
[[ $rc -eq 0 ]] || fail "'$command' ended with $rc: $(cat "$work/out")"
want=$(printf '84,101,101,32,32,32,32,32\r\n' | od -An -c)
got=$(od -An -c <"$top/demo-postoffice/JOHN/pref.ymp")
[[ "$got" == "$want" ]] || fail "pref.ymp holds [$got], expected [$want]"
echo "PASS"
