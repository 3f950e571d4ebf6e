#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says;
# names the files that are not and exits 1. Installs clang-format if missing.
# Usage: tools/check_format.sh   (tools/check_format.sh --fix rewrites them)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
pixor_install_packages clang-format

mapfile -t files < <(find src tests bench fuzz tools \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/dev/null; then
  clang-format --dry-run "${files[@]}" 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u \
    | sed 's/$/: not formatted (tools\/check_format.sh --fix)/'
  exit 1
fi
echo "format: every file as .clang-format says"
