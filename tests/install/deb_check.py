#!/usr/bin/env python3
"""Makes the .deb with CPack and checks it as a player's system would see it:
its control fields (dpkg-deb --info), its files (dpkg-deb --contents), and,
unpacked into a scratch root (dpkg -x), the installed helper answering
--version. Where lintian is installed, it must find no error in the .deb."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

# Everything a player needs from the package; the install layout test
# compares the whole file list.
REQUIRED = [
    "./usr/bin/vostrel-helper",
    "./usr/bin/vostrel-check",
    "./usr/bin/vostrel-sim",
    "./usr/share/man/man1/vostrel-helper.1.gz",
    "./usr/share/doc/vostrel-helper/README.md",
    "./usr/share/doc/vostrel-helper/language.md",
    "./usr/share/doc/vostrel-helper/LICENSE",
    "./usr/share/doc/vostrel-helper/copyright",
    "./usr/share/doc/vostrel-helper/changelog.gz",
]
EDITORS = "./usr/share/vostrel-helper/editors/"
PLAYGROUND = "./usr/share/doc/vostrel-helper/playground.html"


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=240, **kwargs)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def make_deb(cpack, config, work):
    said = run([cpack, "-G", "DEB", "--config", config, "-B", work])
    debs = glob.glob(os.path.join(work, "*.deb"))
    if len(debs) != 1:
        raise SystemExit(f"cpack made {debs}, not one .deb")
    return debs[0], said


def field_failures(deb, version):
    fields = {}
    for line in run(["dpkg-deb", "--field", deb]).splitlines():
        if line and not line[0].isspace() and ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    failures = []
    for name, want in [("Package", "vostrel-helper"), ("Version", version),
                       ("Section", "utils")]:
        if fields.get(name) != want:
            failures.append(f"{name}: {fields.get(name)!r}, want {want!r}")
    if "@" not in fields.get("Maintainer", ""):
        failures.append(f"Maintainer: {fields.get('Maintainer')!r}, want a name and an address")
    depends = fields.get("Depends", "")
    for library in ["libc6", "libstdc++6"]:
        if library not in depends:
            failures.append(f"Depends: {depends!r} lacks {library}")
    return failures


def content_failures(deb, vsix, said):
    listed = set(line.split()[-1] for line in run(["dpkg-deb", "--contents", deb]).splitlines())
    failures = [f"not in the package: {name}" for name in REQUIRED if name not in listed]
    # Packed by the package target itself where Node can, and said so when not.
    held = EDITORS + vsix in listed
    if held and "The package holds the VS Code extension" not in said:
        failures.append("cpack did not say that the package holds the VS Code extension")
    if not held and "The VS Code extension is left out of the package" not in said:
        failures.append(f"not in the package, and cpack did not say so: {EDITORS + vsix}")
    # Built by the package target itself when missing, where emscripten is.
    held = PLAYGROUND in listed
    if held and "The package holds the playground" not in said:
        failures.append("cpack did not say that the package holds the playground")
    if not held and "The playground is left out of the package" not in said:
        failures.append(f"not in the package, and cpack did not say so: {PLAYGROUND}")
    return failures


def lintian_failures(deb):
    if shutil.which("lintian") is None:
        print("lintian is not installed: the .deb is not linted")
        return []
    done = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True,
                          timeout=240)
    print(done.stdout)
    return [] if done.returncode == 0 else [f"lintian found errors:\n{done.stdout}{done.stderr}"]


def installed_failures(deb, root, version):
    run(["dpkg", "-x", deb, root])
    helper = os.path.join(root, "usr", "bin", "vostrel-helper")
    got = run([helper, "--version"], stdin=subprocess.DEVNULL)
    want = f"vostrel-helper {version}\n"
    return [] if got == want else [f"installed vostrel-helper --version printed {got!r}, want {want!r}"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="the build's CPackConfig.cmake")
    parser.add_argument("--version", required=True)
    options = parser.parse_args()
    vsix = f"vostrel-script-{options.version}.vsix"

    with tempfile.TemporaryDirectory(prefix="vostrel-deb-") as work:
        deb, said = make_deb(options.cpack, options.config, os.path.join(work, "out"))
        print(run(["dpkg-deb", "--info", deb]))
        failures = field_failures(deb, options.version) + content_failures(deb, vsix, said)
        failures += lintian_failures(deb)
        failures += installed_failures(deb, os.path.join(work, "root"), options.version)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
