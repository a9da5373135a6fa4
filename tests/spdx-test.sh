#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source, header, script or build file of the project has no
# "SPDX-License-Identifier: MIT" line among its first three lines, so that a
# new file cannot ship without its licence. Build trees (build*/ and the one
# given) are not sources.
#
#   spdx-test.sh SOURCE_DIR [BINARY_DIR]
set -euo pipefail
cd "$1"
binary=$(realpath -m "${2:-$1/build}")
missing=() checked=0
while IFS= read -r -d '' file; do
  [[ $(realpath "$file") == "$binary"/* ]] && continue
  head -n 3 "$file" | grep -q "SPDX-License-Identifier: MIT" || missing+=("${file#./}")
  checked=$((checked + 1))
done < <(find . \( -name .git -o -path './build*' \) -prune -o -type f \( -name '*.[ch]' -o -name '*.[ch]pp' \
              -o -name '*.ino' -o -name '*.sh' -o -name '*.cmake' -o -name '*.in' -o -name '*.js' -o -name CMakeLists.txt \
              -o -path ./.ci/run \) -print0)
if ((${#missing[@]} > 0)); then
  echo "No SPDX-License-Identifier line in the first three lines of:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "$checked files, each with its SPDX line"
