#!/usr/bin/env bash
# pixorfont's import of a gzip-compressed PSF 2 font (the built-in font, as
# Debian ships console fonts) against zcat of the same file, each run whole as
# a command and timed by hyperfine. A benchmark: run by hand, never by ctest
# or ./test.sh.
#
# Usage: bench/pixorfont_import_bench.sh [BUILD_DIR]
#   BUILD_DIR defaults to build/release, else build/test; when neither has
#   pixorfont and the built-in font, build/release is built as ./run.sh does.
# Environment:
#   BENCH_RUNS    the runs of each command, 2000 by default
#   BENCH_ROUNDS  rounds the runs are split into, the two commands in turn in
#                 each, so that a change in the machine's load falls on both;
#                 500 by default
# The files are in /dev/shm when it is there: the figure is the program's
# start and work, not the disk's flush of the font import writes safely.
# Prints both medians over all runs and their ratio (target at most 1.3).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/pixorfont_build.sh "${1:-}"
tmp_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp_root=/dev/shm
work="$(mktemp -d "$tmp_root/pixorfont-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$pixorfont" export "$font" "$work/font.psf.gz"
runs="${BENCH_RUNS:-2000}"
rounds="${BENCH_ROUNDS:-500}"
for ((round = 0; round < rounds; ++round)); do
  hyperfine -N --style none --warmup 2 --runs $((runs / rounds)) \
    --export-json "$work/round$round.json" \
    "$pixorfont import $work/font.psf.gz $work/font.fnt --force" \
    "zcat $work/font.psf.gz" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
done
cmp -s "$work/font.fnt" "$font" || { echo "the import gave another font" >&2; exit 1; }
python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
times = [[], []]
for name in sys.argv[1:]:
    for i, result in enumerate(json.load(open(name))["results"]):
        times[i] += result["times"]
pixorfont, zcat = (statistics.median(t) for t in times)
print(f"medians over {len(times[0])} runs each: pixorfont import {pixorfont * 1e3:.3f} ms, "
      f"zcat {zcat * 1e3:.3f} ms: import/zcat {pixorfont / zcat:.2f} x (target at most 1.3 x)")
PY
