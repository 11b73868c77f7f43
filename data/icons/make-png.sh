#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the installed PNG icons from parcelo.svg at the sizes the desktop asks
# for. The PNGs are committed, so that building needs no SVG renderer; run this
# (rsvg-convert, Debian package librsvg2-bin) after changing the SVG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "$here/parcelo-$size.png" "$here/parcelo.svg"
done
