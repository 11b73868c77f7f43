#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that Parcelo needs, only those that are missing.
#   scripts/setup.sh          what building and running the program needs
#   scripts/setup.sh --test   also what the tests need (Xvfb, a window manager, xdotool,
#                             pdftotext for the printouts, the package checkers,
#                             clang-format for the formatting check, cifs-utils and
#                             bindfs for the deployment guide's share test, Postfix
#                             with its SASL modules, msmtp, fetchmail, openssl,
#                             systemd-analyze and aiosmtpd for the internet mail test,
#                             Python's e-mail test messages for the gateway's corpus run)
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

# The internet mail test runs a Postfix of its own; the package comes with no
# configuration of the system's ("No configuration"), so it starts no system
# service. Debian lets one MTA be installed at a time: where another is, the
# test is skipped rather than that MTA removed.
other_mta() {
    local p
    for p in exim4-daemon-light exim4-daemon-heavy sendmail-bin opensmtpd nullmailer dma msmtp-mta courier-mta; do
        package_installed "$p" && { echo "$p"; return 0; }
    done
    return 1
}
if [[ ${1:-} == --test ]]; then
    if mta=$(other_mta); then
        echo "Not installing postfix: $mta is this machine's MTA (the internet mail test is skipped)" >&2
    else
        if ! package_installed postfix; then
            echo 'postfix postfix/main_mailer_type select No configuration' | as_root debconf-set-selections
        fi
        # libsasl2-modules: Postfix's SASL client for the provider's password;
        # openssl makes the provider's certificate; systemd brings
        # systemd-analyze, which verifies the service's unit with the guide's
        # drop-in (the package starts nothing where systemd does not run).
        packages+=(postfix libsasl2-modules msmtp fetchmail openssl systemd python3-aiosmtpd)
    fi
fi

install_packages "${packages[@]}"
