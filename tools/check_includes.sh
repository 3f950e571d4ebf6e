#!/usr/bin/env bash
# Checks that every include in src/ runs down the stack of folders: a folder
# includes only itself and the folders before it in STACK. The font-format
# library (formats) stands at the bottom beside platform and includes nothing
# but itself. pixorfont stands apart: it includes only itself, the format
# library and the crash-safe writer, and nothing includes it. Inside a folder no
# files include each other in a circle (a .cpp and its .h count as one
# module). Before looking at src/, the script checks itself on a small tree
# with a circle, which it must refuse.
# Usage: tools/check_includes.sh   (from anywhere; exits 1 when it reports anything)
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

# The quoted includes of a file, as "line:target".
includes_of() {
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" \
    | sed 's/^\([0-9]*\):.*"\([^"]*\)".*/\1:\2/' || true
}

# check_stack ROOT: every include of ROOT/src runs down the stack.
check_stack() {
  local root="$1" status=0 file folder line target to from_rank to_rank allowed
  while IFS= read -r file; do
    folder="${file#"$root"/src/}"
    folder="${folder%%/*}"
    while IFS=: read -r line target; do
      [ -n "$target" ] || continue
      to="${target%%/*}"
      [ "$to" = "$target" ] && continue  # a file beside it, without a folder
      if [ "$folder" = pixorfont ] || [ "$to" = pixorfont ]; then
        [ "$folder" = "$to" ] && continue
        if [ "$folder" = pixorfont ]; then
          for allowed in "${PIXORFONT_MAY_USE[@]}"; do
            [[ "$target" == "$allowed"* ]] && continue 2
          done
        fi
        echo "${file#"$root"/}:$line: includes $target (pixorfont shares only the format library and the crash-safe writer)"
        status=1
        continue
      fi
      if [ "$folder" = formats ] || [ "$to" = formats ]; then
        [ "$folder" = "$to" ] && continue
        if [ "$folder" = formats ]; then
          echo "${file#"$root"/}:$line: includes $target (the format library uses nothing of the program)"
          status=1
        fi
        continue
      fi
      from_rank="$(rank "$folder")"
      to_rank="$(rank "$to")"
      if [ "$from_rank" -lt 0 ]; then
        echo "${file#"$root"/}: folder $folder is not in the stack of tools/check_includes.sh"
        status=1
        break
      fi
      if [ "$to_rank" -lt 0 ] || [ "$to_rank" -gt "$from_rank" ]; then
        echo "${file#"$root"/}:$line: includes $target, which is not below $folder"
        status=1
      fi
    done < <(includes_of "$file")
  done < <(find "$root/src" -name '*.cpp' -o -name '*.h' | sort)
  return "$status"
}

# check_circles ROOT: inside each folder of ROOT/src, the modules that include
# one another form no circle; tsort names the modules of one it finds.
check_circles() {
  local root="$1" status=0 dir folder file module target edges loop
  for dir in "$root"/src/*/; do
    folder="$(basename "$dir")"
    edges=""
    while IFS= read -r file; do
      module="$(basename "${file%.*}")"
      edges+="$module $module"$'\n'
      while IFS=: read -r _ target; do
        [ -n "$target" ] || continue
        case "$target" in
          "$folder"/*.h) target="${target#"$folder"/}" ;;
          */*) continue ;;
        esac
        target="${target%.h}"
        [ "$target" = "$module" ] && continue
        edges+="$module $target"$'\n'
      done < <(includes_of "$file")
    done < <(find "$dir" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | sort)
    if ! loop="$(printf '%s' "$edges" | tsort 2>&1 >/dev/null)"; then
      echo "src/$folder: its files include each other in a circle:" \
        "$(printf '%s\n' "$loop" | grep -v 'input contains a loop' | sed 's/^tsort: //' \
          | sort -u | tr '\n' ' ')"
      status=1
    fi
  done
  return "$status"
}

# The self-check: a folder whose a.h includes b.h while b.cpp includes a.h.
self_check() {
  local tree
  tree="$(mktemp -d)"
  mkdir -p "$tree/src/editor"
  printf '#include "editor/b.h"\n' >"$tree/src/editor/a.h"
  printf '' >"$tree/src/editor/b.h"
  printf '#include "editor/a.h"\n' >"$tree/src/editor/b.cpp"
  local refused=0
  check_circles "$tree" >/dev/null || refused=1
  rm -rf "$tree"
  if [ "$refused" -ne 1 ]; then
    echo "tools/check_includes.sh: its own check let a circle inside a folder pass"
    return 1
  fi
}

status=0
self_check || status=1
check_stack "$PWD" || status=1
check_circles "$PWD" || status=1
[ "$status" -eq 0 ] && echo "includes: every one runs down the stack, and no folder has a circle"
exit "$status"
