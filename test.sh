#!/usr/bin/env bash
# Builds Pixor and runs its whole test suite (installing what is missing).
# Usage: ./test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
pixor_install_packages "${PIXOR_PACKAGES[@]}" xvfb xauth xdotool
dir=build/test
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build/sanitize
  opts=(-DCMAKE_BUILD_TYPE=Debug -DPIXOR_SANITIZE=ON -DPIXOR_BENCH=OFF)
fi
pixor_build "$dir" "${opts[@]}"
pixor_unpack_test_fonts "$dir/test-fonts"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
