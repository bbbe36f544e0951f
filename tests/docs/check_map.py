#!/usr/bin/env python3
"""Every path docs/architecture.md names is in the tree: a file or folder
(`tools/check/lsp/`), a pattern (`platform/watch*`, `page*.js`) that
matches one, or a bare file name (`output.cpp`) that some folder holds.
Placeholders (`<concern>`), build folders and commands are not paths.

    check_map.py ROOT
"""
import fnmatch
import glob
import os
import re
import sys

EXTENSIONS = ("cpp", "h", "py", "js", "json", "md", "sh", "txt", "1", "cmake", "xml", "case", "log", "vsq",
              "scn", "cmd", "nsi", "html")


def named_paths(text):
    for token in re.findall(r"`([^`\n]+)`", text):
        if re.search(r"[\s<>'\"$%\\:=]", token) or token.startswith(("-", "/", ".", "build")):
            continue
        if "/" in token or re.search(r"\.(%s)$" % "|".join(EXTENSIONS), token):
            yield token


def everything(root):
    """The names of the tree's files, and of its folders with a / after."""
    for top, folders, files in os.walk(root):
        folders[:] = [f for f in folders if f not in ("node_modules", ".git") and not f.startswith("build")]
        yield from files
        yield from (folder + "/" for folder in folders)


def exists(root, path, names):
    """A path from the root, or a bare name (a file's, a folder's, or the
    end of one: `_posix_test.cpp`) anywhere in the tree; a module without
    its extension (`text/utf8`) counts."""
    if "/" not in path.rstrip("/"):
        pattern = "*" + path if path.startswith("_") else path
        return any(fnmatch.fnmatch(name, pattern) for name in names)
    return bool(glob.glob(os.path.join(root, path)) or glob.glob(os.path.join(root, path + ".*")))


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
        text = f.read()
    names = set(everything(root))
    paths = sorted(set(named_paths(text)))
    missing = [path for path in paths if not exists(root, path, names)]
    for path in missing:
        print(f"docs/architecture.md names {path}, which is not there")
    print(f"{len(paths)} paths named, {len(missing)} not there")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
