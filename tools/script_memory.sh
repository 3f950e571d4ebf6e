#!/usr/bin/env bash
# Measures the peak memory (maximum resident set) of the headless host running
# a script of one million lines, a Dot-mode session that draws, moves and saves,
# beside the same session of a dozen lines. The host reads the script as it
# goes, so the two should be within a few hundred KiB of each other.
# Usage: tools/script_memory.sh [BUILD_DIR]   (build/test by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
pixor_install_packages time
build="${1:-build/test}"
[ -x "$build/pixor" ] || pixor_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
pixor="$(cd "$build" && pwd)/pixor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# session FILE REPEATS: a script of 4 * REPEATS + 12 lines.
session() {
  {
    printf '# a Dot-mode session\nkey D\nidle 1\n'
    awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "key Right\nkey Z\nkey Down\nkey Z\n" }'
    printf 'key Esc\nkey F\nkey S\ntype memory.fnt\nkey Enter\nidle 1\nkey F\nkey Q\nkey Y\n'
  } >"$1"
}

# peak SCRIPT: the run's maximum resident set in KiB.
peak() {
  (cd "$work" && rm -f MEMORY.FNT && PIXOR_SCRIPT="$1" /usr/bin/time -f %M -o time.txt "$pixor")
  [ -f "$work/MEMORY.FNT" ] || { echo "the session did not save its font" >&2; exit 1; }
  cat "$work/time.txt"
}

session "$work/short.txt" 1
session "$work/long.txt" 249997
lines=$(wc -l <"$work/long.txt")
short=$(peak short.txt)
long=$(peak long.txt)
printf '%-28s %10s\n' script "peak KiB"
printf '%-28s %10s\n' "$(wc -l <"$work/short.txt") lines" "$short"
printf '%-28s %10s\n' "$lines lines ($(($(stat -c %s "$work/long.txt") / 1000000)) MB)" "$long"
