#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that Parcelo needs, only those that are missing.
#   scripts/setup.sh          what building and running the program needs
#   scripts/setup.sh --test   also what the tests need (Xvfb, a window manager, xdotool,
#                             pdftotext for the printouts, the package checkers,
#                             clang-format for the formatting check, cifs-utils and
#                             bindfs for the deployment guide's share test, Python's
#                             e-mail test messages for the gateway's corpus run)
#   scripts/setup.sh --fuzz   also clang and its libFuzzer runtime
#   scripts/setup.sh --bench  also what the benchmark scripts compare against and
#                             measure with (mblaze's mscan, Xvfb, time)
# Works as root; otherwise uses sudo when it is there. Waits for another
# package manager that holds apt's locks (see packages.bash).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=packages.bash
source "$(dirname "${BASH_SOURCE[0]}")/packages.bash"

packages=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libgmime-3.0-dev qt6-translations-l10n fonts-liberation2)
case "${1:-}" in
    "") ;;
    --test)
        # desktop-file-validate and dpkg-deb check the installed files and the
        # package; at-spi2-core and pyatspi read what a screen reader gets;
        # mount.cifs checks the deployment guide's mount line, and bindfs
        # shows the share to each user of the guide's test as that line does.
        packages+=(xvfb xauth xdotool openbox x11-utils poppler-utils desktop-file-utils dpkg-dev
            at-spi2-core python3-pyatspi dbus groff-base libxml2-utils clang-format cifs-utils bindfs
            libpython3.11-testsuite)
        ;;
    --bench) packages+=(xvfb xauth xdotool openbox x11-utils mblaze time) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    *) echo "usage: $0 [--test | --fuzz | --bench]" >&2; exit 2 ;;
esac

# The package's checks: appstreamcli its metainfo, lintian the package,
# readelf its hardening; git makes a checkout of a later commit.
[[ ${1:-} == --test ]] && packages+=(appstream lintian binutils git)

install_packages "${packages[@]}"
