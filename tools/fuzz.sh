#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (installing what is
# missing) and runs each for SECONDS, 20 by default, printing its executions.
# Usage: tools/fuzz.sh [SECONDS] [HARNESS...]   (harnesses: config font_file
# font_import font_formats script; all by default). Inputs found that add coverage are kept
# in build/fuzz/corpus/HARNESS; an input that fails is saved beside the log in
# build/fuzz and the script ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

seconds="${1:-20}"
[ $# -gt 0 ] && shift
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(config font_file font_import font_formats script)

pixor_install_packages "${PIXOR_PACKAGES[@]}" clang libclang-rt-dev
dir="$PWD/build/fuzz"  # absolute: the harnesses work in a directory of their own
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXOR_FUZZ=ON -DPIXOR_BENCH=OFF >/dev/null
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
if ! cmake --build "$dir" --target "${targets[@]}" >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  exit 1
fi

status=0
printf '%-12s %8s %14s %10s\n' harness seconds executions per_second
for h in "${harnesses[@]}"; do
  corpus="$dir/corpus/$h"
  log="$dir/fuzz_$h.log"
  mkdir -p "$corpus"
  if ! "$dir/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$dir/$h-" "$corpus" "$PWD/fuzz/corpus/$h" >"$log" 2>&1; then
    status=1
    echo "fuzz_$h failed; the end of $log:"
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-12s %8s %14s %10s\n' "$h" "$seconds" "${runs:-?}" "${rate:-?}"
done
exit "$status"
