#!/usr/bin/env python3
"""Puts the playground together into one HTML file that needs no server and
no network: the page, the engine's JavaScript and its WebAssembly (as
base64), the editor (CodeMirror, bundled by esbuild from editor/), the VS
Code grammar and the examples, all in one script element whose hash the
page's policy names, so that no other script may run.

usage: assemble.py ENGINE.js ENGINE.wasm EDITOR.js OUT.html"""
import base64
import hashlib
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


# The page's own scripts, in the order they run: each a concern of its own,
# all of them in the one script element.
PAGE_SCRIPTS = [
    "highlight.js",
    "bytetext.js",
    "vostrel-checks.js",
    "vostrel-session.js",
    "vostrel-listings.js",
    "vostrel.js",
    "page-game.js",
    "page-server.js",
    "page-editor.js",
    "page-findings.js",
    "page-writes.js",
    "page-script.js",
    "page-output.js",
    "page-run.js",
    "page-steps.js",
    "page-link.js",
    "page-steps.js",
    "page.js",
]


def script_text(text, what):
    # Inside <script>, only "</script" would end the element early.
    if "</script" in text.lower():
        sys.exit(f"assemble.py: {what} holds </script")
    return text


def json_text(value):
    return json.dumps(value, ensure_ascii=False).replace("</", "<\\/")


def source(name):
    return script_text((ROOT / "playground" / name).read_text(), name)


def csp_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def fill(page, marker, text):
    if page.count(marker) != 1:
        sys.exit(f"assemble.py: the page must hold {marker} once")
    return page.replace(marker, text)


def main():
    engine_js, engine_wasm, editor_js, out = sys.argv[1:5]
    # A script left out of the list would be left out of the page unseen.
    unlisted = sorted({path.name for path in (ROOT / "playground").glob("*.js")} - set(PAGE_SCRIPTS))
    if unlisted:
        sys.exit(f"assemble.py: PAGE_SCRIPTS lacks {', '.join(unlisted)}")
    grammar = json.loads((ROOT / "editors/vscode/syntaxes/vsq.tmLanguage.json").read_text())
    examples = {path.name: path.read_text() for path in sorted((ROOT / "examples").glob("*.vsq"))}
    wasm = base64.b64encode(pathlib.Path(engine_wasm).read_bytes()).decode("ascii")
    script = "\n".join([
        "const VOSTREL_GRAMMAR = " + json_text(grammar) + ";",
        "const VOSTREL_EXAMPLES = " + json_text(examples) + ";",
        'const VOSTREL_WASM = "' + wasm + '";',
        script_text(pathlib.Path(engine_js).read_text(), "the engine"),
        script_text(pathlib.Path(editor_js).read_text(), "the editor"),
    ] + [source(name) for name in PAGE_SCRIPTS])
    page = (ROOT / "playground/playground.html").read_text()
    style = page[page.index("<style>") + len("<style>"):page.index("</style>")]
    page = fill(page, "'script-hash'", csp_hash(script))
    page = fill(page, "'style-hash'", csp_hash(style))
    page = fill(page, "/*SCRIPT*/", script)
    pathlib.Path(out).write_text(page)


if __name__ == "__main__":
    main()
