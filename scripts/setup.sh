#!/usr/bin/env bash
# Installs the Debian packages that Parcelo needs, only those that are missing.
#   scripts/setup.sh          what building and running the program needs
#   scripts/setup.sh --test   also what the tests need (Xvfb, a window manager, xdotool)
#   scripts/setup.sh --fuzz   also clang and its libFuzzer runtime
# Works as root; otherwise uses sudo when it is there.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-translations-l10n fonts-liberation2)
case "${1:-}" in
    --test) packages+=(xvfb xauth xdotool openbox x11-utils) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Please run as root or install sudo." >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
