#!/usr/bin/env bash
# pixorfont's export of the built-in font to TrueType against its export to
# PSF 2, each run whole as a command (start-up, reading, writing the file),
# timed by hyperfine. A benchmark: run by hand, never by ctest or ./test.sh.
#
# Usage: bench/pixorfont_bench.sh [BUILD_DIR]
#   BUILD_DIR defaults to build/release, else build/test; when neither has
#   pixorfont and the built-in font, build/release is built as ./run.sh does.
# Environment: BENCH_RUNS, the runs of each command, 2000 by default.
# Prints hyperfine's summary and the ratio of the medians (target at most 1.3).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pixorfont_build.sh "${1:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

runs="${BENCH_RUNS:-2000}"
hyperfine -N --warmup 100 --runs "$runs" --export-json "$work/times.json" \
  "$pixorfont export $font $work/font.psf --format psf2 --force" \
  "$pixorfont export $font $work/font.ttf --format ttf --force"
python3 - "$work/times.json" <<'PY'
import json, statistics, sys
psf, ttf = (statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"])
print(f"medians: psf2 {psf * 1e3:.3f} ms, ttf {ttf * 1e3:.3f} ms: ttf/psf2 {ttf / psf:.2f} x "
      "(target at most 1.3 x)")
PY
