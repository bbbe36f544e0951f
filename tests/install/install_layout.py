#!/usr/bin/env python3
"""Installs a build into a scratch folder and compares the files with the
layout a player gets.

Linux (the default): cmake --install with DESTDIR and the prefix /usr, as a
package build does; the programs in usr/bin, the documents, the licence
(also as Debian's copyright file), the changelog and the examples in
usr/share/doc/vostrel-helper, a compressed man page for every program in
usr/share/man/man1. The installed helper must then run.

--flat (the Windows ZIP): everything in one folder, the documents where
they are in the source tree, no man pages, and a README.txt of its own that
names only files the ZIP holds and nothing of a developer's machine.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

PROGRAMS = ["vostrel-helper", "vostrel-check", "vostrel-sim"]
DOCUMENTS = ["LICENSE", "docs/language.md", "docs/game-setup.md"]
DEBIAN_DOCUMENTS = ["copyright", "changelog.gz"]
NOTEPAD = "editors/notepad++/vostrel-script.xml"


def programs(source):
    names = list(PROGRAMS)
    if os.path.isdir(os.path.join(source, "tools", "doctor")):
        names.append("vostrel-doctor")
    return names


def files_under(root, folder):
    top = os.path.join(root, folder)
    if not os.path.isdir(top):
        return []
    return sorted(os.path.relpath(os.path.join(where, name), root).replace(os.sep, "/")
                  for where, _, names in os.walk(top) for name in names)


def editor_files(source, vsix):
    """The Notepad++, Neovim and Helix files always; the packed extension
    once it has been built."""
    names = [os.path.basename(NOTEPAD)]
    names += [os.path.relpath(f, "editors") for f in files_under(source, "editors/neovim")]
    names += [os.path.relpath(f, "editors") for f in files_under(source, "editors/helix")]
    if vsix and os.path.exists(vsix):
        names.append(os.path.basename(vsix))
    return names


def expected_files(source, flat, vsix, playground=None):
    documents = [d for d in DOCUMENTS if os.path.exists(os.path.join(source, d))]
    documents.append("README.txt" if flat else "README.md")
    # The playground page once it has been built.
    if playground and os.path.exists(playground):
        documents.append(os.path.basename(playground))
    examples = files_under(source, "examples")
    editors = editor_files(source, vsix)
    if flat:
        demo = ["demo.cmd"] if os.path.exists(os.path.join(source, "tools", "demo.cmd")) else []
        return set([p + ".exe" for p in programs(source)] + documents + examples + demo +
                   ["editors/" + e for e in editors])
    doc = "usr/share/doc/vostrel-helper/"
    return set(["usr/bin/" + p for p in programs(source)] +
               [doc + os.path.basename(d) for d in documents] +
               [doc + d for d in DEBIAN_DOCUMENTS] +
               [doc + e for e in examples] +
               ["usr/share/vostrel-helper/editors/" + e for e in editors] +
               ["usr/share/man/man1/" + os.path.basename(m) + ".gz"
                for m in files_under(source, "docs/man") if m.endswith(".1")])


def install(cmake, build, root, flat):
    env = dict(os.environ)
    if flat:
        command = [cmake, "--install", build, "--prefix", root]
    else:
        env["DESTDIR"] = root
        command = [cmake, "--install", build, "--prefix", "/usr"]
    run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise SystemExit(f"cmake --install failed:\n{run.stdout}{run.stderr}")


def check_layout(source, root, flat, vsix, playground=None):
    failures = []
    got = set(files_under(root, "."))
    want = expected_files(source, flat, vsix, playground)
    for name in sorted(want - got):
        failures.append(f"not installed: {name}")
    for name in sorted(got - want):
        failures.append(f"installed but not expected: {name}")
    if not flat:
        for name in programs(source):
            if not os.path.exists(os.path.join(source, "docs", "man", name + ".1")):
                failures.append(f"no man page for {name}")
            path = os.path.join(root, "usr", "bin", name)
            if os.path.exists(path) and not os.access(path, os.X_OK):
                failures.append(f"not executable: usr/bin/{name}")
    return failures


# Files of a player's own setup, which the README names but no ZIP holds:
# the helper's, and the game of its example shortcut.
SETUP_FILES = {"helper.log", "writescript.cfg", "readscript.vsq", "myscript.vsq",
               "vostrel-report.txt", "quest.exe"}
# What the README shows as the folder the ZIP was unpacked into.
UNPACKED = "C:\\Tools\\vostrel-helper\\"
# Built while the package is made, when the machine can: a plain install
# may lack them.
BUILT_FOR_THE_PACKAGE = re.compile(r"playground\.html|vostrel-script-.*\.vsix")
# The installer, beside the ZIP, and the uninstaller it installs.
INSTALLER_FILES = re.compile(r"vostrel-helper-[\d.]+-setup\.exe|uninstall\.exe")
FILE_NAME = re.compile(r"[\w:%\\.-]*?[\w-]+\.(?:exe|cmd|html|md|txt|vsq|scn|xml|vsix|cfg|log)\b")
DEVELOPERS = ["apt-get", "apt ", "cmake", "tools/", "tools\\", ".sh", "(1)", "/home", "man page",
              "build-win", "Linux"]


def check_zip_readme(root):
    """The ZIP's README names files the ZIP holds, and none of a checkout."""
    with open(os.path.join(root, "README.txt"), encoding="utf-8", newline="") as f:
        text = f.read()
    failures = []
    held = set(files_under(root, "."))
    basenames = {os.path.basename(name) for name in held}
    for name in sorted(set(FILE_NAME.findall(text))):
        if name.startswith(UNPACKED):
            name = name[len(UNPACKED):]
        base = name.replace("\\", "/").rsplit("/", 1)[-1]
        if base in SETUP_FILES or INSTALLER_FILES.fullmatch(base):
            continue
        path = name.replace("\\", "/")
        there = path in held if "/" in path else base in basenames
        if not there and not BUILT_FOR_THE_PACKAGE.fullmatch(base):
            failures.append(f"README.txt names {name}, which the ZIP does not hold")
    for word in DEVELOPERS:
        if word in text:
            failures.append(f"README.txt says {word!r}, which is for developers")
    if text.count("\n") != text.count("\r\n"):
        failures.append("README.txt does not have CR LF line ends throughout")
    return failures


def check_runs(root, version):
    helper = os.path.join(root, "usr", "bin", "vostrel-helper")
    run = subprocess.run([helper, "--version"], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=30)
    want = f"vostrel-helper {version}\n"
    if run.returncode != 0 or run.stdout != want:
        return [f"installed vostrel-helper --version: status {run.returncode}, "
                f"printed {run.stdout!r}, want {want!r}"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--flat", action="store_true")
    parser.add_argument("--vsix", default="")
    parser.add_argument("--playground", default="")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="vostrel-install-") as root:
        install(options.cmake, options.build, root, options.flat)
        failures = check_layout(options.source, root, options.flat, options.vsix,
                                options.playground)
        if options.flat:
            failures += check_zip_readme(root)
        elif not failures:
            failures = check_runs(root, options.version)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
