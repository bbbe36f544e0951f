#!/usr/bin/env python3
"""The Windows installer under Wine, as a standard user would run it.

    run_installer.py --installer SETUP.exe --zip PACKAGE.zip --version V --work DIR

In a Wine prefix of its own (made afresh in DIR, for a user named Jürgen,
whose Documents is DIR/home), run as a user who cannot write in C:\,
C:\Windows or the Program Files folders (under root: nobody): a silent install into the default folder,
then its files, the Start-menu shortcuts, the .vsq type, the uninstall
entry, and the installed demo running; nothing written outside the user's
own folders or HKCU. A silent install of the same version over it, with
the programs put on PATH, and a silent uninstall: the user's scripts stay,
and nothing the installer made does. Then a PATH three times longer than
an installer's strings hold, with the folder (named in Cyrillic) added,
kept through an update, and taken off again: the PATH comes back whole.
That install's scripts folder is a game's, holding a file of the user's;
the uninstall asked to remove the scripts takes the demo copied there and
leaves that file, and the folder with it.
"""
import argparse
import os
import pwd
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

USER = "Jürgen"
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)
    return condition


def standard_user(work):
    """The user id and group Wine runs under: a user that cannot write
    where a standard Windows user cannot, which root could. Under root,
    nobody's (when it can reach the work folder); otherwise the caller's."""
    if os.geteuid() != 0:
        return None
    if any(not os.stat(folder).st_mode & 0o001 for folder in work.resolve().parents):
        print(f"nobody cannot reach {work}: Wine runs as root, which C:\\ does not stop")
        return None
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return (nobody.pw_uid, nobody.pw_gid) if shutil.which("setpriv") else None


class Prefix:
    def __init__(self, work):
        self.work = work
        self.root = work / "prefix"
        self.home = work / "home"
        self.user = standard_user(work)
        self.as_user = []
        if self.user:
            self.as_user = ["setpriv", f"--reuid={self.user[0]}", f"--regid={self.user[1]}",
                            "--clear-groups"]
        self.env = dict(os.environ, WINEPREFIX=str(self.root), HOME=str(self.home),
                        USER=USER, LOGNAME=USER, WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        # No Mono, no Gecko, no Linux menu entries for the shortcuts.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.env.pop("DISPLAY", None)
        self.c = self.root / "drive_c"
        self.profile = self.c / "users" / USER

    def run(self, *args, timeout=120, **kwargs):
        return subprocess.run([*self.as_user, "wine", *args], env=self.env, timeout=timeout,
                              stdin=subprocess.DEVNULL, capture_output=True, **kwargs)

    def settle(self):
        """Waits for every process of the prefix to end (an uninstaller
        runs on in a copy of itself after the one started returns)."""
        subprocess.run([*self.as_user, "wineserver", "-w"], env=self.env, timeout=120)

    def end(self):
        subprocess.run([*self.as_user, "wineserver", "-k"], env=self.env, timeout=60)

    def own(self, path):
        """Makes a file or folder the test made Wine's user's."""
        if self.user:
            os.chown(path, *self.user)

    def make(self):
        self.home.mkdir(parents=True)
        for path in (self.work, self.home):
            self.own(path)
        self.run("wineboot", "--init", timeout=300)
        self.settle()
        # C:\, C:\Windows and the Program Files folders are closed to a
        # standard user.
        for folder in (self.c, self.c / "Program Files", self.c / "Program Files (x86)"):
            folder.chmod(0o555)
        for folder, _, names in os.walk(self.c / "windows"):
            for path in [folder, *(os.path.join(folder, n) for n in names)]:
                if not os.path.islink(path):
                    os.chmod(path, os.stat(path).st_mode & ~0o222)

    def key(self, key):
        """The values of a key and the keys under it, from reg export:
        {subkey: {name: value}}, or None when the key is not there."""
        out = self.root / "export.reg"
        out.unlink(missing_ok=True)
        if self.run("reg", "export", key, unix_to_windows(out), "/y").returncode:
            return None
        exported = parse_reg(out.read_bytes().decode("utf-16"))
        # Named from the key asked for: "" for itself, "shell\\edit" below it.
        top = key.split("\\", 1)[1]
        return {name[len(top) + 1:] if name != top else "": values
                for name, values in exported.items()}

    def windows(self, path):
        return "C:\\" + str(path.relative_to(self.c)).replace("/", "\\")


def unix_to_windows(path):
    return "Z:" + str(path).replace("/", "\\")


def parse_reg(text):
    keys, current = {}, None
    lines = text.replace("\\\r\n  ", "").splitlines()
    for line in lines:
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1].split("\\", 1)[-1], {})
        elif current is not None and "=" in line:
            name, value = line.split("=", 1)
            name = "" if name == "@" else name.strip('"').replace('\\\\', '\\')
            current[name] = reg_value(value)
    return keys


def reg_value(value):
    if value.startswith('"'):
        return value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    if value.startswith("dword:"):
        return int(value[6:], 16)
    if value.startswith("hex(2):"):
        data = bytes(int(b, 16) for b in value[7:].split(",") if b)
        return data.decode("utf-16-le").rstrip("\0")
    return value


def shortcut(path):
    """The target, arguments and working folder a .lnk holds."""
    data = path.read_bytes()
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & 0x1:                                   # an item ID list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & 0x2:                                   # link info: the target's path
        size, header = struct.unpack_from("<II", data, at)
        base = struct.unpack_from("<I", data, at + 16)[0]
        if header >= 0x24:
            base_unicode = struct.unpack_from("<I", data, at + 28)[0]
            end = data.index(b"\0\0", at + base_unicode)
            target = data[at + base_unicode:end + (end - at - base_unicode) % 2].decode("utf-16-le")
        else:
            target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
        at += size
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            strings[name] = data[at + 2:at + 2 + 2 * count].decode("utf-16-le").rstrip("\0")
            at += 2 + 2 * count
    return target, strings.get("arguments", ""), strings.get("folder", "")


def snapshot(root):
    return {p: p.stat().st_mtime_ns for p in root.rglob("*") if not p.is_symlink()}


# Three times what an installer's string holds (1024 characters), and
# within what a Command Prompt searches (8191).
def long_path():
    entries = [f"D:\\Инструменты\\набор {i}\\bin" for i in range(120)]
    return ";".join(entries + ["%SystemRoot%\\system32", "C:\\Tools\\Müller"])


def set_path(prefix, value):
    result = prefix.run("reg", "add", "HKCU\\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ",
                        "/d", value, "/f")
    check(result.returncode == 0, "reg add could not set PATH")


def user_path(prefix):
    return (prefix.key("HKCU\\Environment") or {}).get("", {}).get("Path")


def install(prefix, installer, *args):
    # As a Command Prompt passes them: /D= takes the rest of the line,
    # spaces and all, and no quotes.
    line = " ".join([unix_to_windows(installer), "/S", *args])
    result = prefix.run("cmd", "/c", line, timeout=180)
    prefix.settle()
    return check(result.returncode == 0, f"the installer {' '.join(args)} ended with {result.returncode}")


def uninstall(prefix, folder, *args):
    result = prefix.run(str(folder / "uninstall.exe"), "/S", *args, timeout=180)
    prefix.settle()
    check(result.returncode == 0, f"the uninstaller ended with {result.returncode}")


MENU_ENTRIES = {
    "Vostrel Helper.lnk": ("vostrel-helper.exe", "scripts"),
    "Vostrel Doctor.lnk": ("vostrel-doctor.exe", "scripts"),
    "Vostrel Demo.lnk": ("demo.cmd", "install"),
    "Script language guide.lnk": ("notepad.exe", None),
    "Game setup guide.lnk": ("notepad.exe", None),
}
PROGID = "VostrelHelper.Script"
UNINSTALL = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vostrel Helper"


def check_installed(prefix, folder, scripts, zipped, version):
    for name in zipped:
        check((folder / name).is_file(), f"{name} is not installed")
    check((folder / "uninstall.exe").is_file(), "no uninstall.exe")
    check((scripts / "readscript.vsq").is_file(), "no readscript.vsq in the scripts folder")

    menu = prefix.profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vostrel Helper"
    entries = dict(MENU_ENTRIES)
    if "playground.html" in zipped:
        entries["Vostrel Playground.lnk"] = ("playground.html", None)
    found = sorted(p.name for p in menu.glob("*")) if menu.is_dir() else []
    check(found == sorted(entries), f"the Start menu holds {found}")
    for name, (program, start) in entries.items():
        if not (menu / name).is_file():
            continue
        target, arguments, start_in = shortcut(menu / name)
        check(target.lower().endswith("\\" + program), f"{name} starts {target!r}")
        if start == "scripts":
            check(start_in == prefix.windows(scripts), f"{name} starts in {start_in!r}")
        if program == "notepad.exe":
            check(arguments.endswith('.md"'), f"{name} opens {arguments!r}")

    classes = prefix.key("HKCU\\Software\\Classes\\.vsq") or {}
    check(classes.get("", {}).get("") == PROGID, f".vsq is {classes}")
    kind = prefix.key("HKCU\\Software\\Classes\\" + PROGID) or {}
    installed = prefix.windows(folder)
    commands = {
        "shell": "edit",
        "DefaultIcon": installed + "\\vostrel-helper.exe,0",
        "shell\\edit\\command": '"C:\\windows\\system32\\notepad.exe" "%1"',
        "shell\\check\\command": f'"{installed}\\vostrel-check.exe" "%1"',
        "shell\\run\\command": f'"{installed}\\vostrel-helper.exe" "%1"',
    }
    for sub, wanted in commands.items():
        got = kind.get(sub, {}).get("")
        check(got is not None and got.lower() == wanted.lower(), f"{PROGID}\\{sub} is {got!r}")
    check(kind.get("shell\\run", {}).get("") == "Run beside the game", "no \"Run beside the game\"")

    entry = (prefix.key(UNINSTALL) or {}).get("", {})
    check(entry.get("DisplayName") == "Vostrel Helper", f"the uninstall entry is {entry}")
    check(entry.get("DisplayVersion") == version, f"DisplayVersion is {entry.get('DisplayVersion')!r}")
    check(bool(entry.get("Publisher")), "no Publisher")
    check(isinstance(entry.get("EstimatedSize"), int) and entry["EstimatedSize"] > 1000,
          f"EstimatedSize is {entry.get('EstimatedSize')!r}")
    check(entry.get("UninstallString", "").lower() == f'"{installed}\\uninstall.exe"'.lower(),
          f"UninstallString is {entry.get('UninstallString')!r}")


def check_removed(prefix, folder):
    check(not folder.exists(), f"{folder} is still there: {list(folder.rglob('*')) if folder.exists() else ''}")
    menu = prefix.profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vostrel Helper"
    check(not menu.exists(), "the Start-menu folder is still there")
    for key in ("HKCU\\Software\\Classes\\.vsq", "HKCU\\Software\\Classes\\" + PROGID,
                UNINSTALL, "HKCU\\Software\\Vostrel Helper"):
        check(prefix.key(key) is None, f"{key} is still there")


def runs_the_demo(prefix, folder):
    work = prefix.profile / "demo-run"
    work.mkdir()
    prefix.own(work)
    result = prefix.run("cmd", "/c", prefix.windows(folder) + "\\demo.cmd", cwd=work, timeout=100)
    out = result.stdout.decode("utf-8", "replace")
    return check(result.returncode == 0 and "The demo ran as it should." in out,
                 f"the installed demo: status {result.returncode}\n{out}")


def remove(work):
    """Removes an earlier run's folder, C:\\ closed as it left it."""
    if not work.exists():
        return
    for folder, _, _ in os.walk(work):
        if not os.path.islink(folder):
            os.chmod(folder, 0o755)
    shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True, type=Path)
    parser.add_argument("--zip", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    if not args.installer.is_file():
        print(f"{args.installer} is not there: make it with the package target first")
        return 1
    with zipfile.ZipFile(args.zip) as z:
        zipped = [n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/") and "/" in n]

    remove(args.work)
    args.work.mkdir(parents=True)
    prefix = Prefix(args.work)
    prefix.make()
    # A copy the prefix's user can read, wherever the build is.
    installer = args.work / args.installer.name
    shutil.copyfile(args.installer, installer)
    installer.chmod(0o644)
    folder = prefix.profile / "AppData/Local/Programs/Vostrel Helper"
    scripts = prefix.profile / "Documents" / "Vostrel Helper"

    # The user's own rights: nothing outside the user's folders changes.
    before = snapshot(prefix.c)
    if install(prefix, installer):
        outside = [str(p.relative_to(prefix.c)) for p, t in snapshot(prefix.c).items()
                   if before.get(p) != t and not p.is_relative_to(prefix.profile)
                   and not p.is_dir()]
        check(not outside, f"the installer wrote outside the user's folders: {outside}")
        check("Vostrel" not in (prefix.root / "system.reg").read_text("utf-8", "replace"),
              "the installer wrote keys outside HKCU")
        check_installed(prefix, folder, scripts, zipped, args.version)
        check(user_path(prefix) is None, "PATH was set without being asked for")
        runs_the_demo(prefix, folder)

    # The user's script is kept over an install of the same version, and
    # over the uninstall. That install puts the programs on PATH.
    (scripts / "readscript.vsq").write_text("set #1 7\n")
    (scripts / "mine.vsq").write_text("set #2 8\n")
    if install(prefix, installer, "/PATH"):
        check_installed(prefix, folder, scripts, zipped, args.version)
        check((scripts / "readscript.vsq").read_text() == "set #1 7\n", "readscript.vsq was replaced")
        check(user_path(prefix) == prefix.windows(folder), f"PATH is {user_path(prefix)!r}")
        result = prefix.run("cmd", "/c", "vostrel-check.exe --version", cwd=args.work)
        check(result.stdout.decode("utf-8", "replace").strip() == f"vostrel-check {args.version}",
              f"vostrel-check on PATH said {result.stdout!r} {result.stderr!r}")
    uninstall(prefix, folder)
    check_removed(prefix, folder)
    check(user_path(prefix) is None, f"PATH after the uninstall is {user_path(prefix)!r}")
    check((scripts / "readscript.vsq").read_text() == "set #1 7\n", "the uninstall took readscript.vsq")
    check((scripts / "mine.vsq").is_file(), "the uninstall took the user's script")

    # A long PATH, kept whole, in a folder named in Cyrillic.
    long = long_path()
    set_path(prefix, long)
    chosen = prefix.profile / "Программы" / "Vostrel Helper"
    game = prefix.profile / "Games" / "Игра"
    game.mkdir(parents=True)
    (game / "pak0.pak").write_bytes(b"the game's own\n")
    for path in (game.parent, game, game / "pak0.pak"):
        prefix.own(path)
    if install(prefix, installer, "/PATH", "/SCRIPTS=" + prefix.windows(game),
               "/D=" + prefix.windows(chosen)):
        check((chosen / "vostrel-helper.exe").is_file(), "/D= was not followed")
        wanted = long + ";" + prefix.windows(chosen)
        check(user_path(prefix) == wanted, "PATH with the folder added is not the old PATH and the folder")
        # (Wine itself hands its programs only the first 1024 characters or
        # so of a PATH this long, so they are run from PATH above.)
        # An update keeps the choice, and adds the folder once.
        install(prefix, installer, "/D=" + prefix.windows(chosen))
        check(user_path(prefix) == wanted, "PATH after the update is not the old PATH and the folder")
        check((game / "readscript.vsq").is_file(), "no demo script in the game's folder")
        uninstall(prefix, chosen, "/REMOVESCRIPTS")
        check_removed(prefix, chosen)
        check(not (game / "readscript.vsq").exists(), "the demo script stayed in the game's folder")
        check((game / "pak0.pak").is_file() and (game / "pak0.pak").read_bytes() == b"the game's own\n",
              "removing the scripts took the game's file")
    check(user_path(prefix) == long, "the uninstall did not give back the PATH whole")

    prefix.end()
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("The installer installed, updated and uninstalled as it should.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
