#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks each package manifest against the fields its format documents, and
that every manifest's version is the header's TAMSEL_VERSION_STRING:

  library.json        PlatformIO's library manifest
  idf_component.yml   ESP-IDF's component manifest, with the root
                      CMakeLists.txt's idf_component_register and Kconfig
  zephyr/module.yml   Zephyr's module file, with zephyr/CMakeLists.txt and
                      zephyr/Kconfig
  library.properties  the Arduino library's, as make-arduino-library.sh writes
                      it, against the Library Manager's rules

The ESP-IDF and Zephyr registrations run in CMake under stubs of their build
functions; the sources, include folders and definitions they hand over are
then compiled with CC into the package consumer, which checks the range.

  manifests.py SOURCE_DIR MAKE_ARDUINO_LIBRARY CC CMAKE CONSUMER_C WORK_DIR
"""
import glob
import json
import os
import re
import subprocess
import sys

try:
    import yaml
except ImportError:
    sys.exit("manifests.py needs PyYAML: install Debian's python3-yaml (scripts/install-deps.sh --tests)")

SEMVER = re.compile(r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)"
                    r"(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$")
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def check_keys(where, got, allowed, required=()):
    for key in got:
        if key not in allowed:
            fail(f"{where}: '{key}' is not a documented field")
    for key in required:
        if key not in got:
            fail(f"{where}: the required field '{key}' is missing")


def check_version(where, version, header):
    if not isinstance(version, str) or not SEMVER.match(version):
        fail(f"{where}: version {version!r} is not a semantic version")
    elif version != header:
        fail(f"{where}: version {version} is not the header's {header}")


def exists(root, pattern, where):
    if not glob.glob(os.path.join(root, pattern), recursive=True):
        fail(f"{where}: '{pattern}' matches no file")


def header_version(root):
    with open(os.path.join(root, "compact", "tamsel.h"), encoding="utf-8") as f:
        m = re.search(r'^#define TAMSEL_VERSION_STRING "([^"]*)"$', f.read(), re.M)
    if not m:
        sys.exit("compact/tamsel.h defines no TAMSEL_VERSION_STRING")
    return m.group(1)


def platformio(root, version):
    # docs.platformio.org, "library.json"
    where = "library.json"
    with open(os.path.join(root, where), encoding="utf-8") as f:
        manifest = json.load(f)
    check_keys(where, manifest, {"name", "version", "description", "keywords", "authors", "repository",
                                 "license", "homepage", "frameworks", "platforms", "headers", "export",
                                 "build", "dependencies", "examples", "dependencies", "scripts"},
               ("name", "version"))
    check_version(where, manifest.get("version"), version)
    if not re.match(r"^[A-Za-z0-9][A-Za-z0-9 _.-]*$", manifest.get("name", "")):
        fail(f"{where}: name {manifest.get('name')!r}")
    build = manifest.get("build", {})
    check_keys(where + " build", build, {"flags", "unflags", "includeDir", "srcDir", "srcFilter",
                                         "extraScript", "libArchive", "libLDFMode", "libCompatMode"})
    src = build.get("srcDir", "src")
    for pattern in build.get("srcFilter", []):
        m = re.match(r"^[+-]<(.*)>$", pattern)
        if not m:
            fail(f"{where}: srcFilter entry {pattern!r}")
        elif pattern.startswith("+"):
            exists(os.path.join(root, src), m.group(1), where + " srcFilter")
    headers = manifest.get("headers", [])
    for header in [headers] if isinstance(headers, str) else headers:
        exists(os.path.join(root, build.get("includeDir", "include")), header, where + " headers")
    for pattern in manifest.get("export", {}).get("include", []):
        exists(root, pattern, where + " export")
    for pattern in manifest.get("examples", []):
        exists(root, pattern, where + " examples")
    for author in manifest.get("authors", []):
        check_keys(where + " authors", author, {"name", "email", "url", "maintainer"}, ("name",))


def cmake_stub(cmake, work, name, stubs, script):
    """Runs SCRIPT under STUBS in CMake's script mode; returns what the stubs record."""
    path = os.path.join(work, name + ".cmake")
    with open(path, "w", encoding="utf-8") as f:
        f.write(stubs + f'include("{script}")\n')
    run = subprocess.run([cmake, "-P", path], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{name}: {script} does not run under the build's stubs:\n{run.stderr}")
        return {}
    record = {}
    for line in run.stderr.splitlines():
        key, _, value = line.partition("=")
        record.setdefault(key, []).extend(v for v in value.split(";") if v)
    return record


def build_consumer(name, record, cc, consumer, work, version, low, high):
    """Compiles what a registration handed over, with the consumer, and runs it."""
    program = os.path.join(work, name + "-consumer")
    command = [cc, "-std=c99", "-Wall", "-Wextra", "-Werror"]
    command += ["-I" + d for d in record.get("INCLUDE", [])]
    command += ["-D" + d for d in record.get("DEFINE", [])]
    command += [consumer] + record.get("SRC", []) + ["-o", program]
    build = subprocess.run(command, capture_output=True, text=True)
    if build.returncode != 0:
        fail(f"{name}: its sources, folders and definitions do not build the consumer:\n"
             f"{' '.join(command)}\n{build.stderr}")
        return
    run = subprocess.run([program, version, str(low), str(high)], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{name}: the consumer built from its registration failed:\n{run.stdout}")


def kconfig_symbols(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    symbols = {}
    for m in re.finditer(r"^config (\w+)\n((?:[ \t]+.*\n|\n)*)", text, re.M):
        symbols[m.group(1)] = m.group(2)
    return symbols


def check_range_symbols(where, symbols):
    for bound in ("MIN", "MAX"):
        body = symbols.get(f"TAMSEL_{bound}_VERSION")
        if body is None:
            fail(f"{where}: no TAMSEL_{bound}_VERSION")
            continue
        for need in (r"^\s+int\b", r"^\s+range 1 40$", r"^\s+default 3$"):
            if not re.search(need, body, re.M):
                fail(f"{where}: TAMSEL_{bound}_VERSION lacks '{need}'")


def esp_idf(root, version, cc, cmake, consumer, work):
    # docs.espressif.com, "IDF Component Manifest File"
    where = "idf_component.yml"
    with open(os.path.join(root, where), encoding="utf-8") as f:
        manifest = yaml.safe_load(f)
    check_keys(where, manifest, {"version", "description", "url", "repository", "documentation",
                                 "issues", "discussion", "license", "maintainers", "tags",
                                 "dependencies", "files", "targets", "examples", "rules",
                                 "repository_info"}, ("version",))
    check_version(where, manifest.get("version"), version)
    idf = manifest.get("dependencies", {}).get("idf")
    if not isinstance(idf, str) or not re.match(r"^(>=|\^|~|==|>|<=|<)?\d+(\.\d+)*$", idf):
        fail(f"{where}: dependencies.idf {idf!r} is not a version requirement")
    files = manifest.get("files", {})
    check_keys(where + " files", files, {"include", "exclude", "use_gitignore"})
    for pattern in files.get("include", []):
        exists(root, pattern, where + " files.include")
    for tag in manifest.get("tags", []):
        if not re.match(r"^[A-Za-z0-9_-]+$", tag):
            fail(f"{where}: tag {tag!r}")
    check_range_symbols("Kconfig", kconfig_symbols(os.path.join(root, "Kconfig")))

    stubs = f"""set(ESP_PLATFORM 1)
set(CONFIG_TAMSEL_MIN_VERSION 1)
set(CONFIG_TAMSEL_MAX_VERSION 40)
set(COMPONENT_LIB __idf_tamsel)
function(idf_component_register)
  cmake_parse_arguments(arg "" "" "SRCS;INCLUDE_DIRS;REQUIRES;PRIV_REQUIRES" ${{ARGN}})
  list(TRANSFORM arg_SRCS PREPEND "{root}/")
  list(TRANSFORM arg_INCLUDE_DIRS PREPEND "{root}/")
  message("SRC=${{arg_SRCS}}")
  message("INCLUDE=${{arg_INCLUDE_DIRS}}")
endfunction()
function(target_compile_definitions target scope)
  if(NOT target STREQUAL COMPONENT_LIB OR NOT scope STREQUAL PUBLIC)
    message(FATAL_ERROR "definitions for ${{target}} ${{scope}}, not the component's, public")
  endif()
  message("DEFINE=${{ARGN}}")
endfunction()
"""
    record = cmake_stub(cmake, work, "esp-idf", stubs, os.path.join(root, "CMakeLists.txt"))
    if record:
        build_consumer("esp-idf", record, cc, consumer, work, version, 1, 40)


def zephyr(root, version, cc, cmake, consumer, work):
    # docs.zephyrproject.org, "Modules": module.yml
    where = "zephyr/module.yml"
    with open(os.path.join(root, where), encoding="utf-8") as f:
        manifest = yaml.safe_load(f)
    check_keys(where, manifest, {"name", "build", "samples", "tests", "boards", "blobs", "security",
                                 "package-managers", "runners"})
    if not re.match(r"^[A-Za-z0-9_-]+$", manifest.get("name", "")):
        fail(f"{where}: name {manifest.get('name')!r}")
    build = manifest.get("build", {})
    check_keys(where + " build", build, {"cmake", "kconfig", "cmake-ext", "kconfig-ext", "sysbuild-cmake",
                                         "sysbuild-kconfig", "sysbuild-cmake-ext",
                                         "sysbuild-kconfig-ext", "depends", "settings"},
               ("cmake", "kconfig"))
    cmake_file = os.path.join(root, build.get("cmake", ""), "CMakeLists.txt")
    kconfig = os.path.join(root, build.get("kconfig", ""))
    if not os.path.isfile(cmake_file) or not os.path.isfile(kconfig):
        fail(f"{where}: build.cmake has no CMakeLists.txt or build.kconfig is no file")
        return
    symbols = kconfig_symbols(kconfig)
    if not re.search(r"^\s+bool\b", symbols.get("TAMSEL", ""), re.M):
        fail("zephyr/Kconfig: no bool TAMSEL that enables the module")
    check_range_symbols("zephyr/Kconfig", symbols)

    stubs = f"""set(CONFIG_TAMSEL y)
set(CONFIG_TAMSEL_MIN_VERSION 1)
set(CONFIG_TAMSEL_MAX_VERSION 40)
set(ZEPHYR_CURRENT_MODULE_DIR "{root}")
function(zephyr_library_named name)
endfunction()
function(zephyr_library_sources)
  message("SRC=${{ARGN}}")
endfunction()
function(zephyr_include_directories)
  message("INCLUDE=${{ARGN}}")
endfunction()
function(zephyr_compile_definitions)
  message("DEFINE=${{ARGN}}")
endfunction()
"""
    record = cmake_stub(cmake, work, "zephyr", stubs, cmake_file)
    if record:
        build_consumer("zephyr", record, cc, consumer, work, version, 1, 40)


def arduino(make_library, version, work):
    # The Arduino library format 1.5 (arduino.github.io/arduino-cli), and the Library
    # Manager's rules for what it indexes.
    where = "library.properties"
    out = os.path.join(work, "arduino")
    subprocess.run([make_library, out], check=True, capture_output=True)
    fields = {}
    with open(os.path.join(out, "TamselQR", where), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                key, sep, value = line.rstrip("\n").partition("=")
                if not sep or key in fields:
                    fail(f"{where}: line {line.strip()!r}")
                fields[key] = value
    check_keys(where, fields, {"name", "version", "author", "maintainer", "sentence", "paragraph",
                               "category", "url", "architectures", "depends", "dot_a_linkage",
                               "includes", "precompiled", "ldflags", "license"},
               ("name", "version", "author", "maintainer", "sentence", "architectures", "includes"))
    check_version(where, fields.get("version"), version)
    name = fields.get("name", "")
    if not re.match(r"^[A-Za-z0-9][A-Za-z0-9 _.-]*$", name) or name.lower().startswith("arduino"):
        fail(f"{where}: name {name!r} (letters, digits, space, _ . -; not starting with Arduino)")
    if fields.get("category", "Other") not in {"Display", "Communication", "Signal Input/Output",
                                               "Sensors", "Device Control", "Timing", "Data Storage",
                                               "Data Processing", "Other"}:
        fail(f"{where}: category {fields.get('category')!r}")
    url = fields.get("url")
    if url is not None and (not re.match(r"^https?://[^/\s]+\.[^/\s]+", url) or ".invalid" in url):
        fail(f"{where}: url {url!r} is no real address (leave it out)")
    for header in fields.get("includes", "").split(","):
        if not os.path.isfile(os.path.join(out, "TamselQR", "src", header.strip())):
            fail(f"{where}: includes names {header!r}, which src/ lacks")
    if not fields.get("architectures"):
        fail(f"{where}: architectures is empty")


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    root, make_library, cc, cmake, consumer, work = sys.argv[1:]
    root = os.path.abspath(root)
    os.makedirs(work, exist_ok=True)
    version = header_version(root)
    platformio(root, version)
    esp_idf(root, version, cc, cmake, consumer, work)
    zephyr(root, version, cc, cmake, consumer, work)
    arduino(make_library, version, work)
    if failures:
        sys.exit(f"{len(failures)} manifest check(s) failed")
    print(f"library.json, idf_component.yml, zephyr/module.yml and library.properties: "
          f"as documented, version {version}")


if __name__ == "__main__":
    main()
