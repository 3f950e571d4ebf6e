#!/usr/bin/env bash
# Builds Pixor (installing what is missing) and starts the editor; --web
# builds the web page into build/web instead and serves it on
# http://127.0.0.1:8080/ (PIXOR_WEB_PORT sets the port).
# Usage: ./run.sh [--extras] [FONTFILE] | ./run.sh --web   (--extras: as EXTRAS in PIXOR.CFG)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
source tools/setup.sh
if [ "${1:-}" = "--web" ]; then
  port="${PIXOR_WEB_PORT:-8080}"
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "run.sh: PIXOR_WEB_PORT is not a port number: $port" >&2
    exit 2
  fi
  pixor_install_packages cmake ninja-build emscripten python3
  pixor_build_web build/web-build "$here/build/web" >&2
  echo "Pixor in the browser: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
fi
pixor_install_packages "${PIXOR_PACKAGES[@]}"
pixor_build_release >&2
cd "$OLDPWD"
pixor_extras_hint "$@"
exec "$here/build/release/pixor" "$@"
