#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Produces the Arduino library "Tamsel QR" (library format 1.5) from the tree,
# so the encoder has one source: the library's src/ holds copies of
# compact/tamsel.h and compact/tamsel.c, and library.properties takes its
# version from the header's TAMSEL_VERSION_* macros.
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
# it for the IDE's "Add .ZIP Library"). TAMSEL_URL sets the url field.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
out=$1/TamselQR
url=${TAMSEL_URL:-https://example.invalid/tamsel}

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
cp "$root/compact/tamsel.h" "$root/compact/tamsel.c" "$out/src/"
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
paragraph=Encodes a text or bytes as a QR Code symbol (model 2) at any of the four error-correction levels, in numeric, alphanumeric or byte mode, and chooses the mask itself. A few C functions over a record and a grid buffer that the sketch supplies; reentrant, portable C for any architecture. The examples print a symbol over the serial port, as text and as a 128 x 64 framebuffer drawn for an SSD1306-class display.
category=Data Processing
url=$url
architectures=*
includes=tamsel.h
PROPERTIES

echo "$out: Tamsel QR $major.$minor.$patch"
