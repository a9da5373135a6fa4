#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the consumer program the way a Makefile user would, with nothing but
# the C compiler and pkg-config --cflags --libs tamsel, against an installed
# prefix, and runs it.
#
#   pkg-config-test.sh PKG_CONFIG PKGCONFIG_DIR CC "CFLAGS" CONSUMER_C OUT_DIR VERSION MIN MAX
set -eu
if [ $# -ne 9 ]; then
    echo "usage: $0 pkg-config pkgconfig-dir cc cflags consumer.c out-dir version min max" >&2
    exit 2
fi
pkg_config=$1 pc_dir=$2 cc=$3 cflags=$4 source=$5 out=$6 version=$7 min=$8 max=$9

# Only the installed prefix is searched: a tamsel.pc elsewhere on the machine
# cannot stand in for it.
export PKG_CONFIG_LIBDIR=$pc_dir
unset PKG_CONFIG_PATH
found=$("$pkg_config" --modversion tamsel)
if [ "$found" != "$version" ]; then
    echo "FAIL: pkg-config reports tamsel $found, expected $version" >&2
    exit 1
fi
flags=$("$pkg_config" --cflags --libs tamsel)
echo "pkg-config --cflags --libs tamsel: $flags"

mkdir -p "$out"
# shellcheck disable=SC2086 # the flags are meant to split into words
"$cc" $cflags -std=c99 -Wall -Wextra -Wpedantic -Werror "$source" $flags -o "$out/consumer"
"$out/consumer" "$version" "$min" "$max"
