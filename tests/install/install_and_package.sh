#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a staging directory and checks what lands there,
# then builds the Debian package and checks its control fields, contents,
# hardening and what lintian and appstreamcli say of it. As root it also
# installs the package with apt-get, then a package of a later commit over
# it, and removes it again (skipped where parcelo is installed already).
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
need lintian lintian
need appstreamcli appstream
need readelf binutils
need xmllint libxml2-utils

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
}

echo "-- every file where it belongs, and nothing else"
# Each program in bin has its manual page in data/man, and each page its program.
# The desktop entry and the metainfo are named by the program's id.
app_id=org.example.parcelo
icon_sizes=(16 22 24 32 48 64 128 256)
want=(usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/parcelo.svg
    usr/share/doc/parcelo/DEPLOY.md
    usr/share/doc/parcelo/copyright
    usr/share/doc/parcelo/changelog.gz
    usr/lib/systemd/system/parcelo-gateway.service
    usr/lib/systemd/system/parcelo-gateway-send.service
    usr/lib/systemd/system/parcelo-gateway-send.timer)
for size in "${icon_sizes[@]}"; do
    want+=("usr/share/icons/hicolor/${size}x${size}/apps/parcelo.png")
done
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
entry=$stage/usr/share/applications/$app_id.desktop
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
for size in "${icon_sizes[@]}"; do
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

echo "-- the AppStream metainfo"
metainfo=$stage/usr/share/metainfo/$app_id.metainfo.xml
if [[ -f "$metainfo" ]]; then
    # --no-net: the screenshot's URL is where it is published, not reachable
    # from here; the picture itself is the one in data/ (checked below).
    appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 || {
        cat "$work/appstream.log" >&2
        fail "appstreamcli validate --pedantic rejects the metainfo"
    }
    xpath() { xmllint --xpath "$1" "$metainfo" 2>/dev/null || true; }
    [[ "$(xpath 'string(/component/id)')" == "$app_id" ]] || fail "metainfo id $(xpath 'string(/component/id)')"
    [[ "$(xpath 'string(/component/launchable[@type="desktop-id"])')" == "$app_id.desktop" ]] ||
        fail "metainfo launchable $(xpath 'string(/component/launchable)'), expected $app_id.desktop"
    [[ -n "$(xpath 'string(/component/summary[@xml:lang="de"])')" ]] || fail "no German summary"
    [[ -n "$(xpath 'string(/component/description/p[@xml:lang="de"])')" ]] || fail "no German description"
    [[ "$(xpath 'string(/component/project_license)')" == MIT ]] || fail "project_license is not MIT"
    # The screenshot: its file in data/screenshots, a PNG of the size the
    # metainfo gives.
    url=$(xpath 'string(/component/screenshots/screenshot/image)')
    shot=$src/data/screenshots/${url##*/}
    if [[ -f "$shot" ]]; then
        read -r w h < <(od -An -tu1 -j16 -N8 "$shot" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [[ "$w $h" == "$(xpath 'string(/component/screenshots/screenshot/image/@width)') $(xpath 'string(/component/screenshots/screenshot/image/@height)')" ]] ||
            fail "$shot is $w x $h, the metainfo says otherwise"
    else
        fail "the screenshot $url is not in data/screenshots"
    fi
fi

echo "-- the licence"
copyright=$stage/usr/share/doc/parcelo/copyright
if [[ -f "$copyright" ]]; then
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        fail "$copyright is not in the machine-readable format"
    grep -q '^License: Expat$' "$copyright" || fail "$copyright names no Expat (MIT) licence"
fi
[[ "$(head -n1 "$src/LICENSE")" == "MIT License" ]] || fail "LICENSE is not the MIT licence"

echo "-- the Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
}
# The version is the one of the configuring that made CPackConfig.cmake
# (cpack's own build step may configure again after a commit).
debs=("$work"/pkg/parcelo_*_"$(dpkg --print-architecture)".deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { ls "$work/pkg" >&2; echo "FAIL: not one package made" >&2; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[[ "$(basename "$deb")" == "parcelo_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "the package of version $version is named $(basename "$deb")"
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
# parcelo-gateway's MIME library, found by dpkg-shlibdeps.
has_dep "libgmime-3\.0-0 \(>= [0-9.]+\)" || fail "Depends lacks libgmime-3.0-0 with its version: $depends"
for pkg in fonts-liberation2 qt6-translations-l10n; do
    has_dep "$pkg" || fail "Depends lacks $pkg: $depends"
done
# Workstations mount the post office's share with mount.cifs.
[[ "$(field Recommends)" == cifs-utils ]] || fail "Recommends: $(field Recommends), expected cifs-utils"
# The package holds the files cmake --install installs, with the same modes.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print substr($1, 2), $6}' | sort >"$work/deb"
(cd "$stage" && find . -type f -printf '%M %P\n' | sed 's/^.//' | sort) >"$work/staged"
diff "$work/staged" "$work/deb" >"$work/diff" || {
    cat "$work/diff" >&2
    fail "the package's files differ from the installed ones (< installed, > package)"
}

# A sanitizer build is for testing, never packaged: its binaries are built
# without _FORTIFY_SOURCE and carry the sanitizers' runtime.
if grep -q '^PARCELO_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "SKIPPED: hardening, lintian and installing with apt-get: $build is a sanitizer build"
    if ((failures)); then
        echo "install_and_package: $failures failed" >&2
        exit 1
    fi
    echo "install_and_package: passed"
    exit 0
fi

echo "-- the binaries are hardened"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
# readelf's output is read whole: grep -q would end the pipe early.
for f in "$unpacked"/usr/bin/*; do
    name=${f#"$unpacked"/}
    header=$(readelf -hW "$f") dynamic=$(readelf -dW "$f") segments=$(readelf -lW "$f") sections=$(readelf -SW "$f")
    [[ "$header" =~ Type:\ *DYN ]] || fail "$name is not position-independent"
    [[ "$dynamic" =~ FLAGS_1.*PIE ]] || fail "$name is not a PIE"
    [[ "$dynamic" == *BIND_NOW* ]] || fail "$name is not linked with -z now"
    [[ "$segments" == *GNU_RELRO* ]] || fail "$name is not linked with -z relro"
    [[ "$sections" != *" .comment "* ]] || fail "$name keeps its .comment section"
done
# parcelo-admin calls no function that _FORTIFY_SOURCE checks; parcelo does.
[[ "$(readelf -sW --dyn-syms "$unpacked/usr/bin/parcelo")" =~ __[a-z]+_chk@ ]] ||
    fail "usr/bin/parcelo calls no fortified function: built without _FORTIFY_SOURCE"
# The stack protector guards functions with arrays on the stack; both have some.
for f in "$unpacked"/usr/bin/*; do
    [[ "$(readelf -sW --dyn-syms "$f")" == *__stack_chk_fail@* ]] ||
        fail "${f#"$unpacked"/} has no stack protector: built without -fstack-protector-strong"
done

echo "-- lintian"
# The overrides, if any, are in the package (usr/share/lintian/overrides).
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || grep -qE '^[EW]: ' "$work/lintian.log"; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors or warnings"
fi

echo "-- a package of a later commit installs over this one"
# The version of a commit is what configuring a checkout of it gives: a clone
# of this checkout, configured, and again after one more (empty) commit,
# reconfigured by the build as after any commit. Both packages hold this
# build's files, which an empty commit does not change.
version_of() { sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
# The program's own number, the one it shows.
number=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
clone=$work/clone
if ! command -v git >/dev/null || ! git -C "$src" rev-parse HEAD >/dev/null 2>&1; then
    echo "SKIPPED: $src is not a git checkout, the package version is the fallback"
else
    git clone -q "$src" "$clone"
    cmake -S "$clone" -B "$clone/build" -DPARCELO_BUILD_TESTS=OFF -DPARCELO_BUILD_BENCH=OFF \
        >"$work/clone-configure.log" 2>&1 || { cat "$work/clone-configure.log" >&2; fail "configuring the clone"; }
    older=$(version_of "$clone/build")
    # A commit a minute later than the checkout's (an empty one changes no file).
    later_commit() { # SECONDS_AFTER_HEAD GIT_COMMIT_ARGS...
        local when=$(($(git -C "$clone" log -1 --format=%ct HEAD) + $1))
        shift
        GIT_COMMITTER_DATE="@$when +0000" git -C "$clone" -c user.name=test -c user.email=test@localhost \
            commit -q --allow-empty "$@"
    }
    later_commit 60 -m "one commit more"
    # cpack refuses a build whose checkout has moved on since it was made: it
    # would pack the new commit under the old version, which apt takes for
    # the one installed.
    if cpack --config "$clone/build/CPackConfig.cmake" -G DEB -B "$work/stale" >"$work/stale.log" 2>&1; then
        fail "cpack packed a build of $older after the checkout moved on"
    fi
    grep -q "build it first" "$work/stale.log" || { cat "$work/stale.log" >&2; fail "cpack's refusal of a stale build"; }
    cmake --build "$clone/build" --target parcelo_compressed_docs >"$work/clone-build.log" 2>&1 ||
        { cat "$work/clone-build.log" >&2; fail "building the clone's changelog"; }
    newer=$(version_of "$clone/build")
    [[ "$older" == "$number"+git* ]] || fail "package version $older, expected the program's number and git's"
    dpkg --compare-versions "$newer" gt "$older" || fail "the later commit's version $newer is not newer than $older"
    # The same commit made again a minute later (amended, as a rebase or
    # another branch makes one with as many ancestors) is newer again.
    later_commit 60 --amend -m "one commit more, amended"
    cmake --build "$clone/build" --target parcelo_compressed_docs >>"$work/clone-build.log" 2>&1 ||
        { cat "$work/clone-build.log" >&2; fail "building the amended clone's changelog"; }
    amended=$(version_of "$clone/build")
    dpkg --compare-versions "$amended" gt "$newer" || fail "the amended commit's version $amended is not newer than $newer"
    # A shallow clone of a commit gives it the version a full clone gives it.
    git clone -q --depth 1 "file://$clone" "$work/shallow"
    shallow=$(cmake -DSOURCE_DIR="$work/shallow" -DNUMBER="$number" -P "$src/cmake/PackageVersion.cmake")
    [[ "$shallow" == "$amended" ]] || fail "a shallow clone's version is $shallow, the full clone's $amended"
    gzip -dc "$clone/build/data/gz/changelog.gz" | head -n1 | grep -qF "parcelo ($amended) " ||
        fail "the changelog's entry is not $amended"
    # Without git's history the version is the program's number alone.
    mkdir "$work/nogit"
    fallback=$(cmake -DSOURCE_DIR="$work/nogit" -DNUMBER="$number" -P "$src/cmake/PackageVersion.cmake")
    [[ "$fallback" == "$number" ]] || fail "without git the version is $fallback, expected $number"
    dpkg --compare-versions "$older" gt "$fallback" || fail "$older is not newer than the fallback $fallback"

    if [[ $(id -u) -ne 0 ]]; then
        echo "SKIPPED: installing the packages with apt-get needs root"
    elif [[ $(dpkg-query -W -f='${Status}' parcelo 2>/dev/null) == *" installed" ]]; then
        echo "SKIPPED: parcelo is installed on this machine already; not replacing it"
    else
        # shellcheck source=../../scripts/packages.bash
        source "$src/scripts/packages.bash"
        # The package above is the older one where this build is of the
        # clone's first commit.
        if [[ "$older" == "$version" ]]; then
            mkdir "$work/pkg-$older"
            ln -s "$deb" "$work/pkg-$older/"
        fi
        for v in "$older" "$newer"; do
            [[ -e "$work/pkg-$v" ]] && continue
            cpack --config "$build/CPackConfig.cmake" -G DEB -R "$v" -B "$work/pkg-$v" >"$work/cpack-$v.log" 2>&1 ||
                { cat "$work/cpack-$v.log" >&2; fail "cpack -R $v"; }
        done
        trap 'apt_get purge -y -qq parcelo >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
        installed() { dpkg-query -W -f='${Version}' parcelo 2>/dev/null || true; }
        arch=$(dpkg --print-architecture)
        apt_get install -y -qq --no-install-recommends "$work/pkg-$older/parcelo_${older}_$arch.deb" >"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; fail "apt-get install of $older"; }
        [[ "$(installed)" == "$older" ]] || fail "after installing $older, $(installed) is installed"
        apt_get install -y -qq --no-install-recommends "$work/pkg-$newer/parcelo_${newer}_$arch.deb" >"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; fail "apt-get install of $newer"; }
        [[ "$(installed)" == "$newer" ]] || fail "after installing $newer over $older, $(installed) is installed"
        # The installed program still shows its own number.
        [[ "$(/usr/bin/parcelo --version)" == "parcelo $number" ]] ||
            fail "the installed program says $(/usr/bin/parcelo --version)"
        # Software centres find it by its id.
        appstreamcli refresh-cache --force >"$work/appstream-cache.log" 2>&1 || true
        appstreamcli get "$app_id" >"$work/appstream-get.log" 2>&1 && grep -q "Identifier: $app_id" "$work/appstream-get.log" ||
            { cat "$work/appstream-get.log" >&2; fail "appstreamcli get $app_id finds nothing after installing"; }
        apt_get purge -y -qq parcelo >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge parcelo"; }
        [[ -z "$(installed)" ]] || fail "parcelo $(installed) is still installed after the purge"
        [[ ! -e /usr/bin/parcelo ]] || fail "/usr/bin/parcelo is left after the purge"
        appstreamcli refresh-cache --force >/dev/null 2>&1 || true
    fi
fi

if ((failures)); then
    echo "install_and_package: $failures failed" >&2
    exit 1
fi
echo "install_and_package: passed"
