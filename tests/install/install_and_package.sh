#!/usr/bin/env bash
# Installs the build into a staging directory and checks what lands there,
# then builds the Debian package and checks its control fields and contents.
#   install_and_package.sh BUILD_DIR SOURCE_DIR
# Every check runs; the script lists every failure and exits non-zero if any.
set -euo pipefail
build=$(readlink -f "${1:?usage: install_and_package.sh BUILD_DIR SOURCE_DIR}")
src=$(readlink -f "${2:?usage: install_and_package.sh BUILD_DIR SOURCE_DIR}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (Debian package $2)" >&2; exit 1; }; }
need desktop-file-validate desktop-file-utils
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
}

echo "-- every file where it belongs, and nothing else"
# Each program in bin has its manual page in data/man, and each page its program.
want=(usr/share/applications/parcelo.desktop
    usr/share/icons/hicolor/32x32/apps/parcelo.png
    usr/share/icons/hicolor/48x48/apps/parcelo.png
    usr/share/icons/hicolor/256x256/apps/parcelo.png
    usr/share/icons/hicolor/scalable/apps/parcelo.svg
    usr/share/doc/parcelo/DEPLOY.md)
for page in "$src"/data/man/*.1; do
    name=$(basename "$page" .1)
    want+=("usr/bin/$name" "usr/share/man/man1/$name.1.gz")
done
printf '%s\n' "${want[@]}" | sort >"$work/want"
(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/got"
while read -r f; do fail "not installed: $f"; done < <(comm -23 "$work/want" "$work/got")
while read -r f; do fail "installed but does not belong: $f"; done < <(comm -13 "$work/want" "$work/got")
for f in "$stage"/usr/bin/*; do
    [[ -x "$f" ]] || fail "$f is not executable"
done

echo "-- the desktop entry"
entry=$stage/usr/share/applications/parcelo.desktop
if [[ -f "$entry" ]]; then
    desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || {
        cat "$work/validate.log" >&2
        fail "desktop-file-validate rejects the entry"
    }
    key() { sed -n "s/^$1=//p" "$entry"; }
    exec_line=$(key Exec)
    [[ -x "$stage/usr/bin/${exec_line%% *}" ]] || fail "Exec=$exec_line is not an installed program"
    [[ "$(key Icon)" == parcelo ]] || fail "Icon=$(key Icon), expected parcelo"
    [[ "$(key Terminal)" == false ]] || fail "Terminal=$(key Terminal), expected false"
    [[ "$(key Categories)" == "Office;Email;" ]] || fail "Categories=$(key Categories)"
    [[ -n "$(key Name)" && -n "$(key Comment)" && -n "$(key GenericName)" ]] || fail "Name, GenericName or Comment missing"
fi

echo "-- the icons"
for size in 32 48 256; do
    png=$stage/usr/share/icons/hicolor/${size}x${size}/apps/parcelo.png
    [[ -f "$png" ]] || continue
    # The signature, then the IHDR chunk: width and height as 32-bit big-endian.
    sig=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [[ "$sig" == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ "$w $h" == "$size $size" ]] || fail "$png is $w x $h, expected $size x $size"
done
svg=$stage/usr/share/icons/hicolor/scalable/apps/parcelo.svg
if [[ -f "$svg" ]]; then
    # xmllint where it is installed (libxml2-utils), else Python's XML parser.
    if command -v xmllint >/dev/null; then
        xmllint --noout "$svg" || fail "$svg does not parse"
        root=$(xmllint --xpath 'name(/*)' "$svg" 2>/dev/null || true)
    else
        root=$(python3 -c 'import sys, xml.etree.ElementTree as E; print(E.parse(sys.argv[1]).getroot().tag)' "$svg") ||
            fail "$svg does not parse"
        root=${root#\{http://www.w3.org/2000/svg\}}
    fi
    [[ "$root" == svg ]] || fail "$svg is not an SVG picture (root element ${root:-none})"
fi

echo "-- the manual pages"
if command -v groff >/dev/null; then
    for page in "$stage"/usr/share/man/man1/*.1.gz; do
        # -ww: every warning; -z: no output but the diagnostics.
        out=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || fail "groff fails on $page"
        [[ -z "$out" ]] || fail "groff warns on $page: $out"
        gzip -dc "$page" | grep -q '^\.SH NAME' || fail "$page has no NAME section"
    done
else
    echo "NOTE: groff is not installed (Debian package groff-base); the manual pages were not rendered"
fi

echo "-- the Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/pkg/parcelo_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || { ls "$work/pkg" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == parcelo ]] || fail "Package: $(field Package)"
[[ "$(field Section)" == mail ]] || fail "Section: $(field Section)"
[[ -z "$(field Homepage)" ]] || fail "Homepage: $(field Homepage), expected none"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ -n "$(field Description)" ]] || fail "no Description"
depends=$(field Depends)
# Each one a dependency of its own, the Qt libraries with a version.
IFS=, read -r -a deps <<<"$depends"
has_dep() {
    local d
    for d in "${deps[@]}"; do
        d=${d# }
        [[ "$d" =~ ^$1$ ]] && return 0
    done
    return 1
}
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
    has_dep "$lib \(>= 6\.[0-9.]+\)" || fail "Depends lacks $lib with its version: $depends"
done
for pkg in fonts-liberation2 qt6-translations-l10n; do
    has_dep "$pkg" || fail "Depends lacks $pkg: $depends"
done
# The package holds the files cmake --install installs, with the same modes.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print substr($1, 2), $6}' | sort >"$work/deb"
(cd "$stage" && find . -type f -printf '%M %P\n' | sed 's/^.//' | sort) >"$work/staged"
diff "$work/staged" "$work/deb" >"$work/diff" || {
    cat "$work/diff" >&2
    fail "the package's files differ from the installed ones (< installed, > package)"
}

if ((failures)); then
    echo "install_and_package: $failures failed" >&2
    exit 1
fi
echo "install_and_package: passed"
