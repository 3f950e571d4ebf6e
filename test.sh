#!/usr/bin/env bash
# Builds Pixor and runs its whole test suite (installing what is missing);
# --fuzz then adds a short run of every fuzzer (tools/fuzz.sh), as CI does.
# Usage: ./test.sh [--sanitize | --coverage | --fuzz]
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
pixor_install_packages "${PIXOR_PACKAGES[@]}" xvfb xauth xdotool xterm man-db dpkg-dev acl attr \
  emscripten chromium opentype-sanitizer fontconfig debhelper lintian desktop-file-utils appstream
dir=build/test
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build/sanitize
  opts=(-DCMAKE_BUILD_TYPE=Debug -DPIXOR_SANITIZE=ON -DPIXOR_BENCH=OFF)
elif [ "${1:-}" = "--coverage" ]; then
  pixor_install_packages gcovr
  dir=build/coverage
  opts=(-DCMAKE_BUILD_TYPE=Debug -DPIXOR_COVERAGE=ON -DPIXOR_BENCH=OFF)
fi
if [ -z "${1:-}" ]; then
  pixor_fetch_web_sources "$dir/web-sources"  # zlib and libpng for the web page
fi
pixor_build "$dir" "${opts[@]}"
pixor_unpack_test_fonts "$dir/test-fonts"
pixor_install_puppeteer "$dir/node"
if [ "${1:-}" = "--coverage" ]; then
  find "$dir" -name '*.gcda' -delete  # counts from earlier runs would add to this one's
fi
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
if [ "${1:-}" = "--coverage" ]; then
  # Line coverage of each module of src/ over the whole suite.
  gcovr --root . --filter 'src/' --print-summary "$dir"
fi
if [ "${1:-}" = "--fuzz" ]; then
  tools/fuzz.sh
fi
