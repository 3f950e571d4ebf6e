#!/usr/bin/env bash
# Builds Pixor (installing what is missing) and starts the editor.
# Usage: ./run.sh [FONTFILE]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
source tools/setup.sh
pixor_install_packages "${PIXOR_PACKAGES[@]}"
pixor_configure build/release -DCMAKE_BUILD_TYPE=Release -DPIXOR_BENCH=OFF >&2
cmake --build build/release --target pixor pixorfont -- -j"$(nproc)" >&2
cd "$OLDPWD"
exec "$here/build/release/pixor" "$@"
