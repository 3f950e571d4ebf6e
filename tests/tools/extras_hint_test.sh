#!/usr/bin/env bash
# tools/setup.sh's pixor_extras_hint, which ./run.sh calls before it starts
# pixor: one line on stderr exactly when pixor starts as designed.
# Usage: extras_hint_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$source_dir/tools/setup.sh"
failures=0

# expect LINES DESCRIPTION ARGS...: the hint prints LINES lines (0 or 1).
expect() {
  local want="$1" what="$2"
  shift 2
  local got
  got="$(cd "$work/run" && { pixor_extras_hint "$@" 2>&1 >/dev/null || echo failed; } | wc -l)"
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: $got lines, want $want"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/run" "$work/home/.config/pixor" "$work/xdg/pixor"
export HOME="$work/home"
unset XDG_CONFIG_HOME
expect 1 "no options, no configuration"
expect 1 "a font named"   font.fnt
expect 0 "--extras"       --extras font.fnt
expect 0 "--help"         --help
expect 1 "--extras after --, a file name" -- --extras
printf 'MOUSE 8\n; EXTRAS in a comment\n' >"$work/run/PIXOR.CFG"
expect 1 "EXTRAS only in a comment"
printf 'nobeep\n  extras ; the extras\n' >"$work/run/PIXOR.CFG"
expect 0 "EXTRAS in the folder's PIXOR.CFG"
rm "$work/run/PIXOR.CFG"
echo EXTRAS >"$work/home/.config/pixor/PIXOR.CFG"
expect 0 "EXTRAS in ~/.config/pixor"
export XDG_CONFIG_HOME="$work/xdg"
expect 1 "XDG_CONFIG_HOME's file, without EXTRAS, comes first"
echo EXTRAS >"$work/xdg/pixor/PIXOR.CFG"
expect 0 "EXTRAS in XDG_CONFIG_HOME's file"
echo NOBEEP >"$work/run/PIXOR.CFG"
expect 1 "the folder's PIXOR.CFG comes before the user's"

[ "$failures" -eq 0 ] && echo "extras hint: all cases pass"
exit "$failures"
