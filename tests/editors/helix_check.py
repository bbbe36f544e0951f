"""Helix's entries for the scripts agree with the other editors' files:
the same file type, comment, indentation and server command. Run as
helix_check.py EDITORS_DIR; exit status 77 when Python has no tomllib."""
import json
import os
import sys

try:
    import tomllib
except ImportError:
    print("tomllib needs Python 3.11 or later: not checked")
    sys.exit(77)

editors = sys.argv[1]
with open(os.path.join(editors, "helix", "languages.toml"), "rb") as file:
    helix = tomllib.load(file)
with open(os.path.join(editors, "vscode", "language-configuration.json"), encoding="utf-8") as file:
    comment = json.load(file)["comments"]["lineComment"]

[language] = helix["language"]
problems = []
if language["file-types"] != ["vsq"]:
    problems.append(f"file-types {language['file-types']}")
if language["comment-token"] != comment:
    problems.append(f"comment-token {language['comment-token']!r}, not {comment!r}")
with open(os.path.join(editors, "vscode", "package.json"), encoding="utf-8") as file:
    defaults = json.load(file)["contributes"]["configurationDefaults"]["[vostrel-script]"]
if language["indent"] != {"tab-width": defaults["editor.tabSize"], "unit": " " * defaults["editor.tabSize"]}:
    problems.append(f"indent {language['indent']}, not VS Code's {defaults['editor.tabSize']} spaces")
for name in language["language-servers"]:
    server = helix["language-server"].get(name)
    if server is None or server["command"] != "vostrel-check" or server["args"] != ["--lsp"]:
        problems.append(f"language server {name}: {server}")
if problems:
    sys.exit("helix/languages.toml: " + "; ".join(problems))
print("helix/languages.toml agrees")
