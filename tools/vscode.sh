#!/usr/bin/env bash
# code-server, VS Code's workbench served to a browser, for the test of the
# extension in a real VS Code (tests/vscode). Installed from the lockfiles
# in tests/vscode without its install scripts, which fetch prebuilt
# binaries: VS Code's own packages come from vscode-shrinkwrap.json, the
# search binary is Debian's ripgrep, and the native modules are built here
# against the system's Node headers (libkrb5-dev, libx11-dev,
# libxkbfile-dev and libsecret-1-dev).
#   tools/vscode.sh deps   installs it when the lockfiles are newer than
#                          what is installed
# Without Node or rg it says so and does nothing: the test then skips.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=tests/vscode
vscode=$folder/node_modules/code-server/lib/vscode
ready=$folder/node_modules/.vostrel-ready

for tool in node npm rg; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed: no test in VS Code's workbench"
    exit 0
  fi
done

uptodate() {
  [ -f "$ready" ] && [ "$ready" -nt "$folder/package-lock.json" ] && [ "$ready" -nt "$folder/vscode-shrinkwrap.json" ]
}

# npm's own node-gyp, for node-pty's script, which asks npx for one; the
# headers are the installed Node's, as nothing may be downloaded.
build_env() {
  local gyp
  gyp="$(dirname "$(node -p 'require.resolve("npm/package.json", {paths: [process.execPath + "/../../lib/node_modules"]})')")/node_modules/node-gyp/bin/node-gyp.js"
  shims=$(mktemp -d)
  printf '#!/bin/sh\nexec node "%s" "$@"\n' "$gyp" >"$shims/node-gyp"
  chmod +x "$shims/node-gyp"
  export PATH="$shims:$PATH" npm_config_nodedir="$(dirname "$(dirname "$(command -v node)")")"
  gyp_js=$gyp
}

deps() {
  uptodate && return
  rm -f "$ready"
  (cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund)
  cp "$folder/vscode-shrinkwrap.json" "$vscode/npm-shrinkwrap.json"
  (cd "$vscode" && npm ci --omit=dev --ignore-scripts --no-audit --no-fund)
  # What code-server's own install script would have done: the bundled
  # modules' second name, and the scripts VS Code's terminal runs.
  ln -sfn node_modules "$vscode/node_modules.asar"
  ln -sf code-linux.sh "$vscode/bin/remote-cli/code-server"
  ln -sf browser-linux.sh "$vscode/bin/helpers/browser.sh"
  mkdir -p "$vscode/node_modules/@vscode/ripgrep/bin"
  ln -sf "$(command -v rg)" "$vscode/node_modules/@vscode/ripgrep/bin/rg"
  build_env
  (cd "$vscode" && npm rebuild kerberos @parcel/watcher @vscode/spdlog @vscode/deviceid native-watchdog)
  # node-pty's own script ends by asking npx for node-gyp to list its
  # compile commands: built by node-gyp directly instead.
  (cd "$vscode/node_modules/node-pty" && node "$gyp_js" rebuild)
  (cd "$folder" && npm_config_build_from_source=true npm rebuild argon2)
  touch "$ready"
}

case "${1:-}" in
  deps) deps ;;
  *) echo "usage: tools/vscode.sh deps" >&2; exit 2 ;;
esac
