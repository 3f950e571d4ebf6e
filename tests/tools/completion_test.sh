#!/usr/bin/env bash
# pixorfont's bash completion: what it offers for each kind of word.
# Usage: completion_test.sh SOURCE_DIR
set -euo pipefail
source "$1/docs/pixorfont.bash"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
touch vga.fnt vga.bdf

status=0
# Each case: the words typed so far (the last one being completed, '' for none) | the offers.
while IFS='|' read -r line expected; do
  eval "COMP_WORDS=($line)"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pixorfont || true  # errexit stays off inside, as in an interactive shell
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)"
  want="$(printf '%s\n' $expected | sort | xargs)"
  if [ "$got" != "$want" ]; then
    echo "pixorfont completion of [$line]: got [$got], want [$want]"
    status=1
  fi
done <<'CASES'
pixorfont ''|import export render show help
pixorfont e|export
pixorfont --force ''|import export render show help
pixorfont --format c64 im|import
pixorfont import vga.fnt out.fnt --format ''|atari c64 c raw
pixorfont export vga.fnt out --format ''|psf2 bdf raw1024 png c text pixor atari c64 ttf woff2 otb
pixorfont export vga.fnt out --format r|raw1024
pixorfont --format ''|psf2 bdf raw1024 png c text pixor atari c64 ttf woff2 otb
pixorfont import x.c64 y.fnt --set ''|1 2
pixorfont export vga.fnt out --scale ''|
pixorfont import --l|--lsb --load-address
pixorfont --v|--version
pixorfont show vga.|vga.fnt vga.bdf
pixorfont render -- --|
pixorfont render -- vga.f|vga.fnt
pixorfont -- ''|vga.fnt vga.bdf
CASES
exit "$status"
