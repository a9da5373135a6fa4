#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The figures that README.md and docs/*.md state, from the measurements
themselves, so that a stated figure cannot drift from what the code does.

  docs-figures.py --write BUILD_DIR   rewrite the generated blocks of the docs
  docs-figures.py --check BUILD_DIR   fail, naming the command, if any differs

BUILD_DIR is a build tree configured with the device tests (QR_WITH_AVR,
QR_WITH_ARDUINO and QR_WITH_CORTEX_M on, no sanitizer flags). The figures come
from three places: the output of the tests that measure them (run here with
ctest, FIGURE_TESTS below: the simulated ATmega328P, the Arduino sketches on
the simulated Uno, the Cortex-M objects, what drawing, the refusal codes and
QRCODE_FEATURES add to the flash, gcc's stack figures on the host, the count
of rectangles); the flash of tamsel.c built for each version range and the
size of the rectangles' record (compiled here with the device compilers, as
tests/matrix.cmake compiles them); and the capacities, sides and grid buffers
that the library answers at 1-40.

A generated block in a Markdown file runs from a line
"<!-- figures NAME -->" to "<!-- end figures -->"; its lines in between are
what render(NAME) makes, and nothing else may stand there.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = ["README.md", "docs/DISPLAYS.md", "docs/PERFORMANCE.md", "docs/VERSIONS.md"]
FIGURE_TESTS = (r"^tests/devices/(avr/(v03|v09|v23|draw_flash|results_flash|feature_flash)|"
                r"cortex-m/(flash|draw_flash|results_flash|feature_flash)|"
                r"arduino/(SerialPrint|FramebufferPrint|FramebufferPrint\.v03))$|"
                r"^tests/compact/(StackBudget(\.v01-10|\.v01-40|\.rects)?|Rects\.CountAgainstDarkModules)$")
COMMAND = "scripts/update-docs.sh"
BLOCK = re.compile(r"^<!-- figures ([\w.-]+) -->\n(.*?)^<!-- end figures -->\n", re.M | re.S)
LEVELS = ["LOW", "MEDIUM", "QUARTILE", "HIGH"]


def wrap(text):
    """A paragraph as the docs wrap it."""
    return textwrap.wrap(text, 96, break_long_words=False, break_on_hyphens=False)


def n(value):
    """A whole number as the docs write it: 7,061."""
    return f"{int(value):,}"


def ms(cycles, places=1):
    return f"{int(cycles) * 1000 / 16e6:.{places}f}"


class Missing(Exception):
    pass


def grab(text, pattern, what, group=1):
    m = re.search(pattern, text, re.M)
    if not m:
        raise Missing(f"{what}: no line matching {pattern!r}")
    return m.group(group)


def test_outputs(build):
    """Runs the figure tests; returns each one's output by name."""
    run = subprocess.run([os.environ.get("CTEST", "ctest"), "--test-dir", build, "-R", FIGURE_TESTS, "-V"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"the figure tests failed:\n{run.stdout[-4000:]}")
    names, outputs = {}, {}
    for line in run.stdout.splitlines():
        m = re.match(r"^\s*Start\s+(\d+): (\S+)", line)
        if m:
            names[m.group(1)] = m.group(2)
            continue
        m = re.match(r"^(\d+): (.*)$", line)
        if m and m.group(1) in names:
            outputs.setdefault(names[m.group(1)], []).append(m.group(2))
    return {k: "\n".join(v) for k, v in outputs.items()}


def avr_device(out, name):
    f = {"flash": grab(out, r"flash \(text \+ data\): (\d+) bytes", name),
         "stack": grab(out, r"^Peak stack of one qrcode_initText call: (\d+) bytes", name),
         "free": grab(out, r"^RAM never touched, at the deepest call: (\d+) of", name)}
    cycles = [int(c) for c in re.findall(r"^\d+\s+.*?\s(\d+)\s+[\d.]+\s+\d+\s+\d+$", out, re.M)]
    if not cycles:
        raise Missing(f"{name}: no table of cases")
    f["fastest"], f["slowest"] = min(cycles), max(cycles)
    f["cases"] = len(cycles)
    draw = re.search(r"^drawing 0 \(D 0 rc=0\): (\d+) cycles", out, re.M)
    if draw:
        rows = [int(c) for c in re.findall(r"^row of pixels \d+ \(R \d+ rc=0\): (\d+) cycles", out, re.M)]
        f["draw"] = int(draw.group(1))
        f["row"] = (min(rows), max(rows))
        f["draw_stack"] = grab(out, r"^Peak stack of one qrcode_drawPages call: (\d+) bytes", name)
    return f


DRAW_CALLS = ["qrcode_drawRows", "qrcode_drawPages", "qrcode_getPixelRow", "qrcode_getScaleToFit",
              "qrcode_*Rects", "all of them"]


def draw_flash(out, name):
    f = {"section": grab(out, r"the drawing (?:and rectangle )?sections? in tamsel\.o: (\d+) bytes", name)}
    for fn in DRAW_CALLS:
        f[fn] = grab(out, rf"^\s*{re.escape(fn)}\s+adds\s+(\d+) bytes", name)
    return f


def results_flash(out, name):
    """What qrcode_errorName and a sized call add (scripts/results-flash.sh)."""
    return {"errorName": grab(out, r"^\s*qrcode_errorName called\s+\+(\d+) bytes", name),
            "sized": grab(out, r"^\s*qrcode_initTextSized instead of qrcode_initText\s+\+(\d+) bytes", name),
            "surface": grab(out, r"^\s*qrcode_drawPages, a surface stating its bytes\s+\+(\d+) bytes", name)}


def feature_flash(out, name):
    """What QRCODE_FEATURES adds with nothing called (scripts/feature-flash.sh)."""
    return grab(out, r"^\s*QRCODE_FEATURES, nothing called\s+adds\s+(\d+) bytes", name)


def rects_count(out):
    """Rectangles, row runs and dark modules of the test's text at each version, over the levels."""
    f = {}
    for m in re.finditer(r"^version (\d+) level \d: (\d+) rectangles, (\d+) row runs, (\d+) dark modules$",
                         out, re.M):
        f.setdefault(int(m.group(1)), []).append(tuple(int(x) for x in m.group(2, 3, 4)))
    if sorted(f) != [3, 10] or any(len(v) != 4 for v in f.values()):
        raise Missing("Rects.CountAgainstDarkModules: not four levels at versions 3 and 10")
    return {v: [(min(c[i] for c in f[v]), max(c[i] for c in f[v])) for i in range(3)] for v in f}


def sketch_text(sketch):
    """The text a sketch encodes, as its source states it."""
    path = os.path.join(ROOT, "examples", sketch, sketch + ".ino")
    with open(path, encoding="utf-8") as f:
        m = re.search(r'^static const char TEXT\[\] = "([^"\\]*)";', f.read(), re.M)
    if not m:
        raise Missing(f"{path}: no TEXT")
    return m.group(1)


def arduino(build, name):
    path = os.path.join(build, "tests", "devices", "arduino", f"work-{name}", "figures.txt")
    try:
        with open(path, encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError as e:
        raise Missing(f"tests/devices/arduino/{name} left no figures ({e})")


def tool(build, variable):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        m = re.search(rf"^{variable}:\w+=(.+)$", f.read(), re.M)
    if not m or not os.path.exists(m.group(1)):
        sys.exit(f"{build} has no {variable}: configure it with the device tests on")
    return m.group(1)


def range_flash(build, work):
    """Flash of what a firmware that never draws links of tamsel.c, at each range."""
    avr, avr_ld, arm, arm_ld = (tool(build, v) for v in
                                ("QR_AVR_GXX", "QR_AVR_LD", "QR_ARM_GCC", "QR_ARM_LD"))
    readelf = tool(build, "QR_READELF")
    compilers = {
        "avr": ([avr, "-x", "c++", "-std=c++11", "-fno-exceptions", "-fno-rtti", "-mmcu=atmega328p"], avr_ld),
        "m0": ([arm, "-x", "c", "-std=c99", "-mcpu=cortex-m0", "-mthumb"], arm_ld),
    }
    flash = {}
    for target, (cc, ld) in compilers.items():
        for low, high in ((3, 3), (1, 10), (1, 40)):
            obj = os.path.join(work, f"{target}-{low}-{high}.o")
            linked = obj + ".linked"
            link = f"_for_versions_{low}_to_{high}"
            subprocess.run(cc + ["-Os", "-ffunction-sections", "-fdata-sections",
                                 f"-DQRCODE_MIN_VERSION={low}", f"-DQRCODE_MAX_VERSION={high}",
                                 "-I" + os.path.join(ROOT, "compact"), "-c",
                                 os.path.join(ROOT, "compact", "tamsel.c"), "-o", obj], check=True)
            subprocess.run([ld, "-r", "--gc-sections", "-u", "qrcode_initText" + link,
                            "-u", "qrcode_initBytes" + link, "-u", "qrcode_getModule",
                            "-u", "qrcode_getBufferSize", obj, "-o", linked], check=True)
            sections = subprocess.run([readelf, "-S", "-W", linked], capture_output=True, text=True,
                                      check=True).stdout
            total = 0
            for m in re.finditer(r"\]\s+(\S+)\s+\w+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*)",
                                 sections):
                section, size, flags = m.group(1), int(m.group(2), 16), m.group(3)
                if "A" in flags and not section.startswith((".bss", ".noinit")):
                    total += size
            flash[(target, low, high)] = total
    return flash


def rects_record(build, work):
    """sizeof(QRCodeRects) on the ATmega328P and the Cortex-M0, from a symbol of that size."""
    probe = os.path.join(work, "rects.c")
    with open(probe, "w", encoding="utf-8") as f:
        f.write("#include <tamsel.h>\nchar rects_size[sizeof(QRCodeRects)];\n")
    readelf = tool(build, "QR_READELF")
    sizes = {}
    for target, cc in (("avr", [tool(build, "QR_AVR_GXX"), "-x", "c++", "-std=c++11", "-mmcu=atmega328p"]),
                       ("m0", [tool(build, "QR_ARM_GCC"), "-x", "c", "-std=c99", "-mcpu=cortex-m0", "-mthumb"])):
        obj = os.path.join(work, f"rects-{target}.o")
        subprocess.run(cc + ["-Os", "-fno-common", "-I" + os.path.join(ROOT, "compact"), "-c", probe, "-o", obj],
                       check=True)
        symbols = subprocess.run([readelf, "-s", "-W", obj], capture_output=True, text=True, check=True).stdout
        sizes[target] = int(grab(symbols, r"^\s*\d+:\s+[0-9a-f]+\s+(\d+)\s+OBJECT.*\srects_size$", obj))
    return sizes


PROBE = r"""
#include <stdio.h>
#include <tamsel.h>
int main(void) {
    uint8_t v, e, m;
    printf("rects %u\n", (unsigned)sizeof(QRCodeRects));
    for (v = 1; v <= 40; v++) {
        printf("%u %u %u", v, (unsigned)QRCODE_SIZE(v), (unsigned)qrcode_getBufferSize(v));
        for (e = 0; e < 4; e++)
            for (m = 0; m < 3; m++)
                printf(" %u", (unsigned)qrcode_getCapacity(v, e, m, 0));
        printf("\n");
    }
    return 0;
}
"""


def versions(work):
    """Side, grid buffer and capacities of every version, as the 1-40 library answers."""
    probe = os.path.join(work, "probe.c")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(PROBE)
    program = os.path.join(work, "probe")
    subprocess.run(["cc", "-std=c99", "-O1", "-DQRCODE_MIN_VERSION=1", "-DQRCODE_MAX_VERSION=40",
                    "-I" + os.path.join(ROOT, "compact"), probe, os.path.join(ROOT, "compact", "tamsel.c"),
                    "-o", program], check=True)
    rows = {}
    for line in subprocess.run([program], capture_output=True, text=True, check=True).stdout.splitlines():
        if line.startswith("rects "):
            rows["rects"] = int(line.split()[1])
            continue
        v, side, buffer, *caps = (int(x) for x in line.split())
        rows[v] = {"side": side, "buffer": buffer,
                   "caps": [caps[e * 3:e * 3 + 3] for e in range(4)]}  # [level][numeric, alnum, byte]
    return rows


def figures(build):
    outputs = test_outputs(build)

    def out(name):
        if name not in outputs:
            raise Missing(f"{name} did not run")
        return outputs[name]

    f = {"avr": {v: avr_device(out(f"tests/devices/avr/v{v}"), f"avr/v{v}") for v in ("03", "09", "23")}}
    f["draw"] = {"avr": draw_flash(out("tests/devices/avr/draw_flash"), "avr/draw_flash"),
                 "m0": draw_flash(out("tests/devices/cortex-m/draw_flash"), "cortex-m/draw_flash")}
    m = out("tests/devices/cortex-m/flash")
    f["m0"] = grab(m, r"cortex-m0: flash (\d+) bytes", "cortex-m/flash")
    f["m4"] = grab(m, r"cortex-m4: flash (\d+) bytes", "cortex-m/flash")
    f["host_stack"] = {}
    for suffix, link in (("", "3_to_3"), (".v01-10", "1_to_10"), (".v01-40", "1_to_40")):
        f["host_stack"][link] = grab(out("tests/compact/StackBudget" + suffix),
                                     rf"deepest stack from qrcode_initText_for_versions_{link}: (\d+) bytes",
                                     "StackBudget" + suffix)
    f["host_stack"]["rects"] = {fn: grab(out("tests/compact/StackBudget.rects"),
                                         rf"deepest stack from {fn}: (\d+) bytes", "StackBudget.rects")
                                for fn in ("qrcode_startRects", "qrcode_nextRect")}
    f["results"] = {"avr": results_flash(out("tests/devices/avr/results_flash"), "avr/results_flash"),
                    "m0": results_flash(out("tests/devices/cortex-m/results_flash"), "cortex-m/results_flash")}
    f["features"] = {"avr": feature_flash(out("tests/devices/avr/feature_flash"), "avr/feature_flash"),
                     "m0": feature_flash(out("tests/devices/cortex-m/feature_flash"), "cortex-m/feature_flash")}
    f["rects"] = rects_count(out("tests/compact/Rects.CountAgainstDarkModules"))
    f["sketch"] = {s: arduino(build, s) for s in ("SerialPrint", "FramebufferPrint", "FramebufferPrint.v03")}
    f["url"] = len(sketch_text("SerialPrint").encode("utf-8"))
    work = tempfile.mkdtemp(prefix="docs-figures-")
    try:
        f["range"] = range_flash(build, work)
        f["rects_record"] = rects_record(build, work)
        f["versions"] = versions(work)
        f["rects_record"]["host"] = f["versions"].pop("rects")
    finally:
        shutil.rmtree(work)
    return f


def printed(sketch, what):
    return grab(sketch["printed"], what, "the sketch's line")


def render(name, f):
    v3 = f["versions"][3]
    a3 = f["avr"]["03"]
    if name == "promise":
        return wrap(f"**Memory: your grid buffer and a small stack.** A call works "
                    f"in a grid buffer you give it ({n(v3['buffer'])} bytes at version 3, "
                    f"{n(f['versions'][40]['buffer'])} at version 40) and on at most {a3['stack']} bytes of stack on "
                    f"an ATmega328P ({f['avr']['23']['stack']} at version 23). The default build takes "
                    f"{n(a3['flash'])} bytes of flash there and {n(f['m0'])} on a Cortex-M0, and at most "
                    f"{n(a3['slowest'])} cycles ({ms(a3['slowest'], 0)} ms at 16 MHz) for a version-3 symbol.")
    if name == "capacity":
        caps = v3["caps"][1]
        return wrap(f"**The default build encodes version 3 alone** ({v3['side']} × {v3['side']} modules): at level "
                    f"MEDIUM, {caps[2]} bytes of text, {caps[1]} upper-case alphanumeric characters or {caps[0]} "
                    f"digits. Most URLs are longer: widen the range (below); the Arduino library is built for "
                    f"versions 1 to 40.")
    if name == "capacity-table":
        lines = ["| version | side | grid buffer | bytes at L / M / Q / H | alphanumeric at M | digits at M |",
                 "|---|---|---|---|---|---|"]
        for v in (1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 40):
            r = f["versions"][v]
            lines.append(f"| {v} | {r['side']} | {n(r['buffer'])} | "
                         + " / ".join(n(r["caps"][e][2]) for e in range(4))
                         + f" | {n(r['caps'][1][1])} | {n(r['caps'][1][0])} |")
        return lines
    if name == "versions":
        lines = ["| version | side | grid buffer (bytes) | LOW | MEDIUM | QUARTILE | HIGH |",
                 "|---|---|---|---|---|---|---|"]
        for v in range(1, 41):
            r = f["versions"][v]
            lines.append(f"| {v} | {r['side']} | {n(r['buffer'])} | "
                         + " | ".join(" / ".join(str(c) for c in r["caps"][e]) for e in range(4)) + " |")
        return lines
    if name == "ranges":
        r = f["range"]
        lines = ["| range | flash, ATmega328P | flash, Cortex-M0 | stack, x86-64 | grid buffer for any version |",
                 "|---|---|---|---|---|"]
        for low, high, link in ((3, 3, "3_to_3"), (1, 10, "1_to_10"), (1, 40, "1_to_40")):
            lines.append(f"| {low}–{high} | {n(r[('avr', low, high)])} bytes | {n(r[('m0', low, high)])} bytes | "
                         f"{f['host_stack'][link]} bytes | {n(f['versions'][high]['buffer'])} bytes |")
        return lines
    if name == "arduino":
        s, fb, fb3 = f["sketch"]["SerialPrint"], f["sketch"]["FramebufferPrint"], f["sketch"]["FramebufferPrint.v03"]
        return [
            "| on the Uno (arduino-builder's report) | flash | static RAM | the sketch prints |",
            "|---|---|---|---|",
            f"| SerialPrint, {f['url']}-byte URL, versions 1–40 | {n(s['flash'])} bytes | {n(s['ram'])} bytes | "
            f"\"{s['printed']}\" |",
            f"| FramebufferPrint, versions 1–40 | {n(fb['flash'])} bytes | {n(fb['ram'])} bytes | "
            f"\"{fb['printed']}\" |",
            f"| FramebufferPrint, versions 3–3 (`-D` flags) | {n(fb3['flash'])} bytes | {n(fb3['ram'])} bytes | "
            f"\"{fb3['printed']}\" |",
            "",
            f"The range 1–40 costs the same sketch {n(int(fb['flash']) - int(fb3['flash']))} bytes of flash "
            f"against 3–3.",
        ]
    if name == "arduino-cost":
        s, fb, fb3 = f["sketch"]["SerialPrint"], f["sketch"]["FramebufferPrint"], f["sketch"]["FramebufferPrint.v03"]
        return wrap(f"On an Uno, SerialPrint (a {f['url']}-byte URL) takes {n(s['flash'])} bytes of flash and "
                    f"{n(s['ram'])} of static RAM; the range 1–40 costs FramebufferPrint "
                    f"{n(int(fb['flash']) - int(fb3['flash']))} bytes of flash against 3–3.")
    if name == "features-cost":
        return wrap(f"Set to 1 with none of them called, it adds {n(f['features']['avr'])} bytes of flash on the "
                    f"ATmega328P and {n(f['features']['m0'])} on a Cortex-M0; `scripts/feature-flash.sh` measures "
                    f"what each call adds.")
    if name == "refusal-cost":
        r = f["results"]
        return wrap(f"`qrcode_errorName` adds {r['avr']['errorName']} bytes of flash on the ATmega328P and "
                    f"{r['m0']['errorName']} on a Cortex-M0 where it is called, nothing where it is not; a sized "
                    f"call adds {r['avr']['sized']} and {r['m0']['sized']} bytes over an unsized one "
                    f"(`scripts/results-flash.sh`).")
    if name == "refusals":
        r = f["results"]
        return ["| adds to a firmware that encodes | ATmega328P (avr-gcc) | Cortex-M0 (arm-none-eabi-gcc) |",
                "|---|---|---|",
                f"| `qrcode_errorName`, called | {r['avr']['errorName']} bytes | {r['m0']['errorName']} bytes |",
                "| `qrcode_errorName`, not called | 0 | 0 |",
                f"| `qrcode_initTextSized` in place of `qrcode_initText` | {r['avr']['sized']} bytes | "
                f"{r['m0']['sized']} bytes |",
                f"| a surface that states its bytes, to `qrcode_drawPages` | {r['avr']['surface']} bytes | "
                f"{r['m0']['surface']} bytes |"]
    if name == "rects-record":
        r = f["rects_record"]
        return wrap(f"The loop is the caller's: the iterator calls nothing through a pointer, and its whole state "
                    f"is the `QRCodeRects` record, which the caller owns ({r['avr']} bytes on the ATmega328P, "
                    f"{r['m0']} on a Cortex-M0, {r['host']} on x86-64).")
    if name == "rects-count":
        c = f["rects"]

        def span(v, i):
            low, high = c[v][i]
            return f"{n(low)} to {n(high)}"
        return wrap(f"How many: for the 22-byte text `https://tamsel.test/42` at the four levels, {span(3, 0)} "
                    f"rectangles at version 3 ({span(3, 2)} dark modules, {span(3, 1)} dark runs of rows), "
                    f"{span(10, 0)} at version 10 ({span(10, 2)} dark modules, {span(10, 1)} runs). "
                    f"`tests/compact/rects_test.cpp` prints them and holds them to a budget.")
    if name == "rects":
        d, h = f["draw"], f["host_stack"]["rects"]
        return ["| | ATmega328P (avr-gcc, -Os) | Cortex-M0 (arm-none-eabi-gcc, -Os) |",
                "|---|---|---|",
                f"| flash added by `qrcode_startRects` and `qrcode_nextRect` | {n(d['avr']['qrcode_*Rects'])} bytes | "
                f"{n(d['m0']['qrcode_*Rects'])} bytes |",
                "| flash when not called (section garbage collection) | 0 | 0 |",
                ""] + wrap(f"On x86-64 (gcc, -O2) the deepest chain from `qrcode_startRects` takes "
                           f"{h['qrcode_startRects']} bytes of stack, from `qrcode_nextRect` {h['qrcode_nextRect']} "
                           f"(`tests/compact/StackBudget.rects`).")
    if name == "drawing":
        d = f["draw"]
        lines = ["| adds to a firmware that encodes | ATmega328P (avr-gcc) | Cortex-M0 (arm-none-eabi-gcc) |",
                 "|---|---|---|"]
        for fn in DRAW_CALLS:
            label = fn if fn == "all of them" else f"`{fn}`"
            lines.append(f"| {label} | {n(d['avr'][fn])} bytes | {n(d['m0'][fn])} bytes |")
        lines.append(f"| none | 0 | 0 |")
        lines += ["",
                  f"Without section garbage collection the whole drawing section stays: "
                  f"{n(d['avr']['section'])} bytes on the",
                  f"ATmega328P, {n(d['m0']['section'])} on the Cortex-M0."]
        return lines
    if name == "draw-time":
        fb = f["sketch"]["FramebufferPrint.v03"]
        drawn = printed(fb, r"(drawn in \d+ us)")
        return [
            f"On the ATmega328P at 16 MHz, `qrcode_drawPages` draws a version-3 symbol at 1 pixel a module",
            f"into a 128 × 64 framebuffer in {n(a3['draw'])} cycles ({ms(a3['draw'], 1)} ms) with "
            f"{a3['draw_stack']} bytes of stack, by the",
            f"harness's Timer1; one 111-pixel row of `qrcode_getPixelRow` at 3 pixels a module takes "
            f"{n(a3['row'][0])} to {n(a3['row'][1])}",
            f"cycles. The FramebufferPrint sketch, timing the same call with `micros()` (whose timer interrupt",
            f"runs meanwhile), prints \"{drawn}\" at version 3.",
        ]
    if name == "devices":
        a = f["avr"]
        lines = ["| ATmega328P, one-version builds | version 3 | version 9 | version 23 |", "|---|---|---|---|"]
        lines.append("| flash of the encoder | " + " | ".join(f"{n(a[v]['flash'])} bytes" for v in a) + " |")
        lines.append("| peak stack of `qrcode_initText` | " + " | ".join(f"{a[v]['stack']} bytes" for v in a) + " |")
        lines.append("| cycles per symbol, over the cases | " + " | ".join(
            f"{n(a[v]['fastest'])} to {n(a[v]['slowest'])} ({ms(a[v]['fastest'])} to {ms(a[v]['slowest'])} ms)"
            for v in a) + " |")
        lines.append("| RAM no run touches, of 2,048 bytes | " + " | ".join(f"{a[v]['free']} bytes" for v in a)
                     + " |")
        lines += ["", "| Cortex-M, default build | Cortex-M0 | Cortex-M4 |", "|---|---|---|",
                  f"| flash of the encoder | {n(f['m0'])} bytes | {n(f['m4'])} bytes |"]
        return lines
    if name == "host-stack":
        h = f["host_stack"]
        return [f"x86-64, gcc `-O2`, deepest chain from `qrcode_initText`: {h['3_to_3']} bytes at the default "
                f"build, {h['1_to_10']} at",
                f"1–10 and {h['1_to_40']} at 1–40."]
    raise Missing(f"no figures block is named {name}")


def update(text, f):
    def replace(m):
        body = "\n".join(render(m.group(1), f)) + "\n"
        return f"<!-- figures {m.group(1)} -->\n{body}<!-- end figures -->\n"
    return BLOCK.sub(replace, text)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("--write", "--check"):
        sys.exit(__doc__)
    mode, build = sys.argv[1], os.path.abspath(sys.argv[2])
    try:
        f = figures(build)
        changed = []
        for doc in DOCS:
            path = os.path.join(ROOT, doc)
            with open(path, encoding="utf-8") as fh:
                text = fh.read()
            new = update(text, f)
            if new != text:
                changed.append(doc)
                if mode == "--write":
                    with open(path, "w", encoding="utf-8") as fh:
                        fh.write(new)
    except Missing as e:
        sys.exit(f"docs-figures.py: {e}")
    if mode == "--check" and changed:
        sys.exit(f"The figures stated in {', '.join(changed)} differ from what the build measures: "
                 f"run {COMMAND} and commit the result (git diff shows what moved).")
    print(("updated: " + ", ".join(changed)) if changed else "the docs' figures are the build's")


if __name__ == "__main__":
    main()
