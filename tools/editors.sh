#!/usr/bin/env bash
# The VS Code extension's Node side.
#   tools/editors.sh deps   installs its packages (npm ci) when the lockfile is
#                           newer than what is installed
#   tools/editors.sh vsix [DIR]
#                           also packs the extension into
#                           DIR/vostrel-script-VERSION.vsix (default
#                           build/editors) and lists what it holds
# Without Node both say so and do nothing, so the tests run without it.
set -euo pipefail
cd "$(dirname "$0")/.."
extension=editors/vscode

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "Node and npm are not installed: no editor tests, no .vsix"
  exit 0
fi

deps() {
  if [ "$extension/node_modules/.package-lock.json" -nt "$extension/package-lock.json" ]; then
    return
  fi
  # No install scripts: nothing the packages would fetch or build is needed.
  (cd "$extension" && npm ci --ignore-scripts --no-audit --no-fund)
}

vsix() {
  local out version
  out=$(mkdir -p "${1:-build/editors}" && cd "${1:-build/editors}" && pwd)
  # The packaging tool needs Node 20 or later; an older Node still runs the tests.
  if [ "$(node -p 'parseInt(process.versions.node)')" -lt 20 ]; then
    echo "Node $(node --version) is too old to pack the .vsix (needs 20 or later): not built"
    return
  fi
  version=$(node -p "require('./$extension/package.json').version")
  (cd "$extension" &&
    npx --no-install vsce package --skip-license --allow-missing-repository \
      --out "$out/vostrel-script-$version.vsix" </dev/null &&
    echo "Files in vostrel-script-$version.vsix:" &&
    npx --no-install vsce ls </dev/null)
}

case "${1:-}" in
  deps) deps ;;
  vsix) deps; vsix "${2:-}" ;;
  *) echo "usage: tools/editors.sh deps | vsix [DIR]" >&2; exit 2 ;;
esac
