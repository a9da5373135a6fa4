#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs README.md as a user pastes it. In a copy of the source tree, with
HOME an empty folder: the C block marked "<!-- test: example -->" is saved
as example.c, and each shell block marked "<!-- test: shell NAME -->" whose
NAME is asked for runs in turn (bash -e), in the order the README gives;
expect="TEXT" asks that its output hold TEXT. Where a block runs ./example,
the symbol it prints must decode (text_symbol_reader) to the text the example
encodes.

  readme_test.py SOURCE_DIR TEXT_SYMBOL_READER WORK_DIR NAME...
"""
import os
import re
import shutil
import subprocess
import sys

MARK = re.compile(r'^<!-- test: (example|shell ([\w-]+)(?: expect="([^"]*)")?) -->\n```(\w+)\n(.*?)^```$',
                  re.M | re.S)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    source, reader, work, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    shutil.rmtree(work, ignore_errors=True)
    tree, home = os.path.join(work, "tree"), os.path.join(work, "home")
    shutil.copytree(source, tree, ignore=shutil.ignore_patterns("build", "build-*", ".git"))
    os.makedirs(home)
    env = dict(os.environ, HOME=home)

    example, blocks = None, []
    for m in MARK.finditer(readme):
        if m.group(1) == "example":
            example = m.group(5)
        else:
            blocks.append((m.group(2), m.group(3), m.group(5)))
    if example is None:
        sys.exit("README.md has no block marked <!-- test: example -->")
    text = re.search(r'qrcode_initText\([^"]*"([^"]*)"', example)
    if not text:
        sys.exit("the README's example encodes no literal text")
    with open(os.path.join(tree, "example.c"), "w", encoding="utf-8") as f:
        f.write(example)

    failed = []
    for name in names:
        if name not in [b[0] for b in blocks]:
            failed.append(f"README.md has no shell block marked {name}")
    for name, expect, script in blocks:
        if name not in names:
            continue
        print(f"--- README block {name}:\n{script}", flush=True)
        run = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=tree, env=env,
                             capture_output=True, text=True)
        output = run.stdout + run.stderr
        print(output[-3000:])
        if run.returncode != 0:
            failed.append(f"block {name} failed with status {run.returncode}")
            continue
        if expect and expect not in output:
            failed.append(f"block {name} printed no \"{expect}\"")
        if "./example" in script:
            got = subprocess.run([reader, "pairs"], input=run.stdout, capture_output=True, text=True)
            if got.stdout != text.group(1):
                failed.append(f"block {name}: the example's symbol read as {got.stdout!r}, "
                              f"expected {text.group(1)!r} ({got.stderr.strip()})")
            else:
                print(f"block {name}: the example's symbol reads \"{got.stdout}\"")
    for f in failed:
        print("FAIL: " + f)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
