#!/usr/bin/env bash
# Checks that every include in src/ runs down the stack of folders: a folder
# includes only itself and the folders before it in STACK. pixorfont stands
# apart: it includes only itself and the font formats, and nothing includes it
# but formats/glyph_set.h, which brings the glyph set to the formats.
# Usage: tools/check_includes.sh   (from anywhere; exits 1 on the first report)
set -euo pipefail
cd "$(dirname "$0")/.."

STACK=(formats platform gfx input ui font editor app host web)

rank() {
  local i
  for i in "${!STACK[@]}"; do
    [ "${STACK[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
while IFS= read -r file; do
  folder="${file#src/}"
  folder="${folder%%/*}"
  while IFS=: read -r line target; do
    to="${target%%/*}"
    [ "$to" = "$target" ] && continue  # a file beside it, without a folder
    if [ "$folder" = pixorfont ] || [ "$to" = pixorfont ]; then
      [ "$folder" = "$to" ] && continue
      [ "$folder" = pixorfont ] && [ "$to" = formats ] && continue
      [ "$file" = src/formats/glyph_set.h ] && [ "$target" = pixorfont/glyphs.h ] && continue
      echo "$file:$line: includes $target (pixorfont shares nothing with the program)"
      status=1
      continue
    fi
    from_rank="$(rank "$folder")"
    to_rank="$(rank "$to")"
    if [ "$from_rank" -lt 0 ]; then
      echo "$file: folder $folder is not in the stack of tools/check_includes.sh"
      status=1
      break
    fi
    if [ "$to_rank" -lt 0 ] || [ "$to_rank" -gt "$from_rank" ]; then
      echo "$file:$line: includes $target, which is not below $folder"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" \
             | sed 's/^\([0-9]*\):.*"\([^"]*\)".*/\1:\2/')
done < <(find src -name '*.cpp' -o -name '*.h' | sort)

[ "$status" -eq 0 ] && echo "includes: every one runs down the stack"
exit "$status"
