#!/usr/bin/env python3
"""Puts the playground together into one HTML file that needs no server and
no network: the page, the engine's JavaScript and its WebAssembly (as
base64), the VS Code grammar and the examples.

usage: assemble.py ENGINE.js ENGINE.wasm OUT.html"""
import base64
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def script_text(text, what):
    # Inside <script>, only "</script" would end the element early.
    if "</script" in text.lower():
        sys.exit(f"assemble.py: {what} holds </script")
    return text


def json_text(value):
    return json.dumps(value, ensure_ascii=False).replace("</", "<\\/")


def main():
    engine_js, engine_wasm, out = sys.argv[1:4]
    grammar = json.loads((ROOT / "editors/vscode/syntaxes/vsq.tmLanguage.json").read_text())
    examples = {path.name: path.read_text() for path in sorted((ROOT / "examples").glob("*.vsq"))}
    wasm = base64.b64encode(pathlib.Path(engine_wasm).read_bytes()).decode("ascii")
    parts = {
        "GRAMMAR": "const VOSTREL_GRAMMAR = " + json_text(grammar) + ";",
        "EXAMPLES": "const VOSTREL_EXAMPLES = " + json_text(examples) + ";",
        "WASM": 'const VOSTREL_WASM = "' + wasm + '";',
        "ENGINE": script_text(pathlib.Path(engine_js).read_text(), "the engine"),
        "HIGHLIGHT": script_text((ROOT / "playground/highlight.js").read_text(), "highlight.js"),
        "VOSTREL": script_text((ROOT / "playground/vostrel.js").read_text(), "vostrel.js"),
        "PAGE": script_text((ROOT / "playground/page.js").read_text(), "page.js"),
    }
    page = (ROOT / "playground/playground.html").read_text()
    for name, text in parts.items():
        marker = "/*" + name + "*/"
        if page.count(marker) != 1:
            sys.exit(f"assemble.py: the page must hold {marker} once")
        page = page.replace(marker, text)
    pathlib.Path(out).write_text(page)


if __name__ == "__main__":
    main()
