#!/usr/bin/env bash
# What the web page costs in headless Chromium beside a bare page of its own
# (bench/web_floor.html: a 640 x 480 canvas drawn once from a small script, no
# wasm) and the same page drawn by a small wasm module with no runtime around
# it (bench/web_wasm_floor.html and .c, compiled here with emcc). A benchmark:
# run by hand, never by ctest or ./test.sh.
#
# Usage: bench/web_bench.sh
# Environment (read by tools/web_page.js speed):
#   BENCH_ROUNDS   rounds of the page beside the floor, 5 by default
#   BENCH_LOADS    fresh loads of each a round, 5 by default
#   BENCH_PRESSES  keys timed at the end of each round, 100 by default
#   BENCH_BEFORE   the address of another build of the page (served apart) to
#                  load in the same rounds, to show how much of a figure is load
#
# It builds the page as ./run.sh --web does (into build/web), installs
# puppeteer-core as ./test.sh does (into build/test/node), copies the page and
# both floors into a temporary folder and serves it with python's http.server on
# 127.0.0.1 (which gives pixor.wasm the application/wasm type streaming
# compilation needs). Each load is a fresh browser context: empty cache and
# storage, no service worker. It prints, each round and as medians over them:
# - first frame: from the start of the navigation to the first animation frame
#   after the canvas was first drawn (whose rendering shows it), for the page
#   (its start-up line) and the floors, and each one's ratio to the canvas
#   floor;
# - per key: the main thread's time (Chrome's TaskDuration and its CPU time,
#   ThreadTime) for each of BENCH_PRESSES presses of Right and Left, 50 ms
#   apart, in the page's main menu (moving the editing cursor) and on the floor
#   (moving its band, 16 rows put again); then, over as many presses more under
#   Chrome's tracing, the time in each page's own scripts (handlers, timers and
#   promise callbacks with the wasm and canvas puts they run); and for Pixor's
#   page (and the one before) what each of the three is beyond the floor's in
#   the same round, the medians of those differences over the rounds.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
source tools/setup.sh
pixor_install_packages cmake ninja-build emscripten python3 nodejs chromium
pixor_build_web build/web-build "$here/build/web" >&2
pixor_install_puppeteer build/test/node

work="$(mktemp -d /tmp/pixor_webbench.XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$work/site"
cp build/web/* bench/web_floor.html bench/web_wasm_floor.html "$work/site/"
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" emcc -Oz --no-entry -sSTANDALONE_WASM bench/web_wasm_floor.c \
  -o "$work/site/web_wasm_floor.wasm"
# Port 0: the server picks a free port and names it in its first line.
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" 0 >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/.* port \([0-9][0-9]*\) .*/\1/p' "$work/server.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "web_bench: the server did not start: $(cat "$work/server.log")" >&2; exit 1; }

NODE_PATH="$here/build/test/node/node_modules" node tools/web_page.js speed "http://127.0.0.1:$port/"
