#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when an object of the compact encoder has writable static data (an
# allocated, writable section with bytes: .data, .bss, .init_array, ...), which
# a microcontroller keeps in RAM and whose writes would make the encoder
# non-reentrant; and, where a budget follows the object, when its flash (the
# allocated sections that hold bytes: text and data) exceeds it.
#
#   object-test.sh READELF OBJECT [LABEL=BYTES] [OBJECT [LABEL=BYTES]]...
set -euo pipefail
readelf=$1
shift
failed=0 flash=0
for arg in "$@"; do
  if [[ $arg =~ ^(.+)=([0-9]+)$ ]]; then
    echo "${BASH_REMATCH[1]}: flash $flash bytes, budget ${BASH_REMATCH[2]}"
    if ((flash > BASH_REMATCH[2])); then
      echo "FAIL: ${BASH_REMATCH[1]}: flash $flash bytes exceeds its budget"
      failed=1
    fi
    continue
  fi
  flash=0 writable=0 sections=0
  # [Nr] Name Type Address Off Size ES Flg ...
  while read -r name type _ _ size _ flags _; do
    sections=$((sections + 1)) bytes=$((16#$size))
    if [[ $flags == *A* && $type != NOBITS ]]; then
      flash=$((flash + bytes))
    fi
    if [[ $flags == *A* && $flags == *W* ]] && ((bytes > 0)); then
      echo "FAIL: $arg: section $name holds $bytes bytes of writable static data"
      writable=$((writable + bytes)) failed=1
    fi
  done < <("$readelf" -S -W "$arg" | sed -n 's/^ *\[ *[0-9]*\] *//p')
  if ((sections == 0)); then
    echo "FAIL: no section table read from $arg"
    exit 1
  fi
  echo "$arg: flash $flash bytes, writable static data $writable bytes"
done
exit "$failed"
