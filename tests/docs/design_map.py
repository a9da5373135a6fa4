#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The map of compact/DESIGN.md against the source: every function, table or
macro that its tables name (the profiles' own forms, the rule index) is
defined in compact/tamsel.c or tamsel.h, so a renamed or merged function
cannot leave the map pointing at nothing.

    tests/docs/design_map.py [ROOT]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
design = (root / "compact/DESIGN.md").read_text()
source = (root / "compact/tamsel.c").read_text() + (root / "compact/tamsel.h").read_text()

# Definitions: a function, an array or a macro, or a type.
defined = set()
for m in re.finditer(r"^[A-Za-z_][^;{}()]*?\b([A-Za-z_]\w*)\(([^;{}]*)\)[^;{}]*\{", source, re.M):
    defined.add(m.group(1))
defined |= set(re.findall(r"\b([A-Z_][A-Z0-9_]*)\s*\[[^\]]*\](?:\[[^\]]*\])*\s*=", source))
defined |= set(re.findall(r"^\s*#\s*define\s+([A-Za-z_]\w*)", source, re.M))
defined |= set(re.findall(r"\}\s*([A-Za-z_]\w*)\s*;", source))

# Names of the C library and the compilers that the map mentions.
STANDARD = {"UINTPTR_MAX", "memcpy", "memset"}

missing = []
for line in design.splitlines():
    if not line.startswith("|"):
        continue
    for name in re.findall(r"`([A-Za-z_]\w*)`", line):
        # Settings, profile names and test names are not the source's definitions.
        if name.startswith(("QRCODE_", "tests")) or name in defined or name in STANDARD:
            continue
        missing.append(name)

for name in sorted(set(missing)):
    print(f"compact/DESIGN.md names `{name}`, which tamsel.c and tamsel.h do not define")
sys.exit(1 if missing else 0)
