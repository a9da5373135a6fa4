#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Produces the Arduino library "Tamsel QR" (library format 1.5) from the tree,
# so the encoder has one source: the library's src/ holds copies of
# compact/tamsel.h and compact/tamsel.c, and library.properties takes its
# version from the header's TAMSEL_VERSION_* macros.
#
# The Arduino IDE gives a sketch no compiler flags, so the range the library
# is built for must be the header's own default. The copy of tamsel.h here
# defaults to versions 1 to 40 (ARDUINO_MIN_VERSION, ARDUINO_MAX_VERSION
# override that), rewritten in place rather than set by a second header:
# tamsel.h includes nothing of its own, and a rewritten default still yields
# to -D flags, so arduino-cli and PlatformIO users can narrow it. The cost is
# flash (docs/PERFORMANCE.md has the Uno's figure at both ranges); a
# sketch's grid buffer is its own, sized for the versions it allows.
#
#   scripts/make-arduino-library.sh OUTDIR
#
# writes OUTDIR/TamselQR/ (replacing it):
#   library.properties
#   LICENSE, CHANGELOG.md
#   src/tamsel.h, src/tamsel.c
#   examples/SerialPrint/SerialPrint.ino
#   examples/FramebufferPrint/FramebufferPrint.ino
#
# Copy OUTDIR/TamselQR into the libraries folder of your sketchbook (or zip
# it for the IDE's "Add .ZIP Library"). TAMSEL_URL sets the url field, which
# is left out otherwise: the project names no public home.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
out=$1/TamselQR
url=${TAMSEL_URL:-}
min=${ARDUINO_MIN_VERSION:-1} max=${ARDUINO_MAX_VERSION:-40}

version_part() {
    sed -n "s/^#define TAMSEL_VERSION_$1 \([0-9][0-9]*\)\$/\1/p" "$root/compact/tamsel.h"
}
major=$(version_part MAJOR) minor=$(version_part MINOR) patch=$(version_part PATCH)
if [ -z "$major" ] || [ -z "$minor" ] || [ -z "$patch" ]; then
    echo "$0: compact/tamsel.h has no TAMSEL_VERSION_MAJOR/MINOR/PATCH" >&2
    exit 1
fi

rm -rf "$out"
mkdir -p "$out/src"
cp "$root/compact/tamsel.c" "$out/src/"
# Exactly one default of each bound to rewrite, or the header has changed
# under this script.
for bound in MIN MAX; do
    if [ "$(grep -c "^#define QRCODE_${bound}_VERSION 3\$" "$root/compact/tamsel.h")" -ne 1 ]; then
        echo "$0: compact/tamsel.h has no single default '#define QRCODE_${bound}_VERSION 3'" >&2
        exit 1
    fi
done
# No comment on the #define line: arduino-builder preprocesses with the
# comments kept (-CC), and a comment would then end up in a pasted link name.
sed -e "s/^#define QRCODE_MIN_VERSION 3\$/#define QRCODE_MIN_VERSION $min/" \
    -e "s/^#define QRCODE_MAX_VERSION 3\$/#define QRCODE_MAX_VERSION $max/" \
    -e "s/both 3 unless set/$min and $max in this library unless set/" \
    "$root/compact/tamsel.h" >"$out/src/tamsel.h"
for sketch in SerialPrint FramebufferPrint; do
    mkdir -p "$out/examples/$sketch"
    cp "$root/examples/$sketch/$sketch.ino" "$out/examples/$sketch/"
done
cp "$root/LICENSE" "$root/CHANGELOG.md" "$out/"

cat >"$out/library.properties" <<PROPERTIES
name=Tamsel QR
version=$major.$minor.$patch
author=the Tamsel authors
maintainer=the Tamsel authors
sentence=Compact QR Code encoder: no heap, no writable static data, the symbol in a buffer you own.
paragraph=Encodes a text or bytes as a QR Code symbol (model 2) at any of the four error-correction levels, in numeric, alphanumeric or byte mode, and chooses the mask itself. Any version from 1 to 40 by default. A few C functions over a record and a grid buffer that the sketch supplies; reentrant, portable C for any architecture. Its header is tamsel.h, a name no board package uses. The examples print a symbol over the serial port, as text and as a 128 x 64 framebuffer drawn for an SSD1306-class display.
category=Data Processing
architectures=*
includes=tamsel.h
PROPERTIES
[ -z "$url" ] || echo "url=$url" >>"$out/library.properties"

echo "$out: Tamsel QR $major.$minor.$patch, versions $min to $max"
