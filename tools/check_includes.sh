#!/usr/bin/env bash
# Checks that every include in src/ runs down the stack of folders: a folder
# includes only itself and the folders before it in STACK. The font-format
# library (formats) stands at the bottom beside platform and includes nothing
# but itself. pixorfont stands apart: it includes only itself, the format
# library and the crash-safe writer, and nothing includes it.
# Usage: tools/check_includes.sh   (from anywhere; exits 1 on the first report)
set -euo pipefail
cd "$(dirname "$0")/.."

STACK=(platform gfx input ui font editor app host web)
PIXORFONT_MAY_USE=(formats/ platform/safe_replace.h)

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
      if [ "$folder" = pixorfont ]; then
        for allowed in "${PIXORFONT_MAY_USE[@]}"; do
          [[ "$target" == "$allowed"* ]] && continue 2
        done
      fi
      echo "$file:$line: includes $target (pixorfont shares only the format library and the crash-safe writer)"
      status=1
      continue
    fi
    if [ "$folder" = formats ] || [ "$to" = formats ]; then
      [ "$folder" = "$to" ] && continue
      if [ "$folder" = formats ]; then
        echo "$file:$line: includes $target (the format library uses nothing of the program)"
        status=1
      fi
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
