#!/usr/bin/env bash
# What Pixor's SDL window costs, measured from outside in a private Xvfb server
# (1280 x 1024, no GPU), beside DOSBox running a DOS program that busy-polls the
# keyboard. A benchmark: run by hand, never by ctest or ./test.sh.
#
# Usage: bench/window_bench.sh [PIXOR_BINARY]
#   PIXOR_BINARY defaults to build/release/pixor, else build/test/pixor; when
#   neither exists, build/release is built as ./run.sh does.
# Environment:
#   BENCH_SECONDS  length of the idle and the mouse spans, 10 by default
#   BENCH_PRESSES  key presses timed, 50 by default
#   BENCH_STARTS   start-ups timed, 5 by default
#   BENCH_ROUNDS   rounds of Pixor beside its floor, 3 by default
#   BENCH_DOSBOX=0 skips DOSBox (skipped anyway when dosbox is not installed)
#
# It installs what it needs from Debian (Xvfb, xdotool, a C compiler and the
# X11, XTest and XDamage headers), compiles bench/window_probe.c into a
# temporary directory and prints one table:
# - idle: CPU (% of one core) and wake-ups a second of the whole process over
#   BENCH_SECONDS in the main menu. CPU is the threads' run time from
#   /proc/PID/task/*/schedstat; wake-ups are the threads' context switches
#   (voluntary + nonvoluntary, from /proc/PID/task/*/status).
# - mouse: the same CPU figure while XTest moves the captured mouse by 40 window
#   pixels every 4 ms (turning every 60 moves), with the frames a second on the
#   window (bursts of XDamage rectangles) and the CPU scaled to 60 frames.
#   The X server's own CPU in both spans is printed below the table.
# - key to frame: XTest presses Right and Left in turn in the main menu, each
#   moving the editing cursor and the pointer a dot; from the press to the
#   first XDamage rectangle.
# - peak memory: VmHWM of the window process after all of the above.
# - start-up: from the fork before exec to the window's map, its first damage,
#   the first damage whose frame shows the start-up line (its yellow read back
#   from the window, with nothing of the editor yet) and the first that shows
#   the main menu's title, over BENCH_STARTS start-ups.
# - DOSBox: idle CPU, wake-ups and VmHWM over BENCH_SECONDS, a few seconds after
#   it has started POLL.COM (written below: sets mode 12h, then INT 16h AH=01h
#   in a loop, reading any key with AH=00h) from a temporary drive C, with
#   dosbox's default settings otherwise. Both programs get SDL's dummy sound
#   driver.
# - headless: peak memory (the child's ru_maxrss) and time of pixor running a
#   script of a million motion lines (PIXOR_SCRIPT), to its end.
# - the floor: bench/window_floor.c, a bare SDL2 program that opens a window of
#   Pixor's size, draws into its surface and moves a block with the captured
#   mouse. Pixor and it run in turn for BENCH_ROUNDS rounds (3 by default), each
#   round BENCH_STARTS start-ups to the first frame (the first damage; the
#   probe waits on for Pixor's main menu, which the floor's first frame stands
#   for with a yellow bar where the title is) and the mouse moving as above; the table gives the medians over the rounds of the
#   start-up median and of the CPU per frame (CPU time a second over frames a
#   second), and their ratios.
# Xvfb picks a free display number itself (-displayfd), as the tests' servers
# do; every process started here is stopped on exit, and each step has a time
# limit.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${BENCH_SECONDS:-10}"
presses="${BENCH_PRESSES:-50}"
starts="${BENCH_STARTS:-5}"
rounds="${BENCH_ROUNDS:-3}"
limit=$(awk -v s="$seconds" -v p="$presses" -v n="$starts" \
  'BEGIN { printf "%d", 60 + 3 * s + p + 15 * n }')  # seconds for one probe

need=(xvfb xdotool gcc libc6-dev libx11-dev libxtst-dev libxdamage-dev libsdl2-dev pkg-config)
missing=()
for pkg in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
fi

pixor="${1:-}"
if [ -z "$pixor" ]; then
  for candidate in "$here/build/release/pixor" "$here/build/test/pixor"; do
    if [ -x "$candidate" ]; then pixor="$candidate"; break; fi
  done
fi
if [ -z "$pixor" ]; then
  (cd "$here" && source tools/setup.sh && pixor_install_packages "${PIXOR_PACKAGES[@]}" &&
   pixor_configure build/release -DCMAKE_BUILD_TYPE=Release -DPIXOR_BENCH=OFF >&2 &&
   cmake --build build/release --target pixor -- -j"$(nproc)" >&2)
  pixor="$here/build/release/pixor"
fi
[ -x "$pixor" ] || { echo "window_bench: no pixor binary at $pixor" >&2; exit 1; }
pixor="$(realpath "$pixor")"

work="$(mktemp -d /tmp/pixor_winbench.XXXXXX)"
xvfb_pid=""
dosbox_pid=""
probe_pid=""
cleanup() {
  for pid in $probe_pid $dosbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

probe="$work/window_probe"
gcc -std=c11 -O2 -Wall -Wextra -o "$probe" "$here/bench/window_probe.c" -lXdamage -lXfixes -lXtst \
  -lX11
floor="$work/window_floor"
# shellcheck disable=SC2046
gcc -std=c11 -O2 -Wall -Wextra $(pkg-config --cflags sdl2) -o "$floor" "$here/bench/window_floor.c" \
  $(pkg-config --libs sdl2)

Xvfb -displayfd 5 -nolisten tcp -noreset -s 0 -br -screen 0 1280x1024x24 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ "$(cat "$work/display")" =~ ^[0-9]+$ ]] && break
  sleep 0.1
done
[[ "$(cat "$work/display")" =~ ^[0-9]+$ ]] || { echo "window_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export SDL_AUDIODRIVER=dummy
export BENCH_XVFB_PID="$xvfb_pid"
unset PIXOR_SCRIPT PIXOR_TRACE

# run_probe OUTFILE COMMAND...: runs the probe's command in an empty directory
# (so no configuration file is read) with a time limit; its key=value lines go
# to OUTFILE.
# It runs in the background so that a signal to this script stops it at once.
run_probe() {
  local out="$1"; shift
  rm -rf "$work/run" && mkdir "$work/run"
  (cd "$work/run" && exec timeout "$limit" "$@") >"$out" &
  probe_pid=$!
  local status=0
  wait "$probe_pid" || status=$?
  probe_pid=""
  return "$status"
}

# read_values FILE ARRAY: the key=value lines of FILE into the associative ARRAY.
read_values() {
  local -n into="$2"
  local key value
  while IFS='=' read -r key value; do into["$key"]="$value"; done <"$1"
}

echo "Measuring pixor's window ($pixor)..." >&2
run_probe "$work/window.txt" "$probe" window "$pixor" "$seconds" "$presses" "$starts"
declare -A W=()
read_values "$work/window.txt" W

declare -A D=()
dosbox_note=""
if [ "${BENCH_DOSBOX:-1}" = 0 ]; then
  dosbox_note="DOSBox skipped (BENCH_DOSBOX=0)."
elif ! command -v dosbox >/dev/null; then
  dosbox_note="DOSBox skipped: dosbox is not installed (apt-get install dosbox)."
else
  echo "Measuring DOSBox busy-polling..." >&2
  mkdir -p "$work/dos" "$work/home"
  # mov ax,0012h; int 10h; poll: mov ah,01h; int 16h; jz poll; mov ah,00h; int 16h; jmp poll
  printf '\xb8\x12\x00\xcd\x10\xb4\x01\xcd\x16\x74\xfa\xb4\x00\xcd\x16\xeb\xf4' >"$work/dos/POLL.COM"
  printf '[autoexec]\nmount c "%s"\nc:\npoll\n' "$work/dos" >"$work/dosbox.conf"
  # A second try, since an X client now and then fails to connect right after
  # the server has started.
  polling=""
  for _ in 1 2; do
    HOME="$work/home" dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 &
    dosbox_pid=$!
    for _ in $(seq 150); do
      if timeout 5 xdotool search --name 'Program: +POLL' >/dev/null 2>&1; then polling=1; break; fi
      kill -0 "$dosbox_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$polling" ] && break
    kill "$dosbox_pid" 2>/dev/null || true
    wait "$dosbox_pid" 2>/dev/null || true
    dosbox_pid=""
  done
  if [ -n "$polling" ]; then
    sleep 2
    run_probe "$work/dosbox.txt" "$probe" idle "$dosbox_pid" "$seconds"
    read_values "$work/dosbox.txt" D
  else
    dosbox_note="DOSBox did not start POLL.COM: $(tail -n 1 "$work/dosbox.log")"
  fi
  if [ -n "$dosbox_pid" ]; then
    kill "$dosbox_pid" 2>/dev/null || true
    wait "$dosbox_pid" 2>/dev/null || true
    dosbox_pid=""
  fi
fi

echo "Measuring a million-line headless script..." >&2
awk 'BEGIN { for (i = 0; i < 500000; ++i) print "move 8 0\nmove -8 0" }' >"$work/million.txt"
run_probe "$work/headless.txt" env PIXOR_SCRIPT="$work/million.txt" "$probe" maxrss "$pixor" \
  2>"$work/headless.log"
declare -A H=()
read_values "$work/headless.txt" H

# Pixor and the floor in turn: per round, the start-up median and the CPU per frame.
echo "Measuring pixor beside its floor, $rounds rounds..." >&2
pixor_starts=(); pixor_frames=(); floor_starts=(); floor_frames=()
for _ in $(seq "$rounds"); do
  for who in pixor floor; do
    declare -A R=()
    program="$pixor"
    [ "$who" = floor ] && program="$floor"
    run_probe "$work/$who.txt" "$probe" moving "$program" "$seconds" "$starts"
    read_values "$work/$who.txt" R
    start="${R[start_first_frame_median_ms]}"
    per_frame=$(awk -v c="${R[mouse_cpu_pct]}" -v fps="${R[mouse_fps]}" \
      'BEGIN { print (fps > 0 ? c * 10 / fps : 0) }')
    if [ "$who" = pixor ]; then
      pixor_starts+=("$start"); pixor_frames+=("$per_frame")
    else
      floor_starts+=("$start"); floor_frames+=("$per_frame")
    fi
    unset R
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# f FORMAT VALUES...: awk's printf, for the arithmetic bash lacks.
f() { awk -v fmt="$1" 'BEGIN { printf fmt, ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5] }' \
        "${@:2}"; }
mib() { f '%.1f MiB' "$(awk -v k="$1" 'BEGIN { print k / 1024 }')"; }
spread() {
  local k="$1"
  f 'median %.1f ms (%.1f to %.1f)' "${W[${k}_median_ms]}" "${W[${k}_min_ms]}" "${W[${k}_max_ms]}"
}

scaled=$(awk -v c="${W[mouse_cpu_pct]}" -v fps="${W[mouse_fps]}" \
  'BEGIN { print (fps > 0 ? c * 60 / fps : 0) }')
if [ -n "${D[idle_cpu_pct]:-}" ]; then
  dos_idle="$(f '%.2f %% of a core, %.0f wake-ups a second' "${D[idle_cpu_pct]}" \
    "${D[idle_wakeups_per_s]}")"
  dos_peak="$(mib "${D[peak_kb]}")"
  idle_target="$(f 'at most %.3f %%, 5 wake-ups a second' \
    "$(awk -v c="${D[idle_cpu_pct]}" 'BEGIN { print c / 50 }')")"
  mouse_target="$(f 'at most %.2f %% at 60 frames' \
    "$(awk -v c="${D[idle_cpu_pct]}" 'BEGIN { print c / 2 }')")"
else
  dos_idle="-"; dos_peak="-"
  idle_target="at most 1/50 of DOSBox's, 5 wake-ups a second"
  mouse_target="at most half of DOSBox's idle at 60 frames"
fi

echo
echo "Pixor's window under Xvfb: $pixor; $seconds s spans, $presses presses, $starts start-ups"
echo
echo "| What | Pixor | DOSBox busy-polling | Target |"
echo "|---|---|---|---|"
echo "| idle in the main menu | $(f '%.2f %% of a core, %.1f wake-ups a second (%d threads)' \
  "${W[idle_cpu_pct]}" "${W[idle_wakeups_per_s]}" "${W[idle_threads]}") | $dos_idle | $idle_target |"
echo "| mouse moving without pause | $(f '%.1f %% of a core at %.1f frames a second; %.1f %% at 60' \
  "${W[mouse_cpu_pct]}" "${W[mouse_fps]}" "$scaled") | | $mouse_target |"
echo "| key to frame (${W[key_n]} presses) | $(f 'median %.2f ms (p10 %.2f, p90 %.2f, max %.1f)' \
  "${W[key_median_ms]}" "${W[key_p10_ms]}" "${W[key_p90_ms]}" "${W[key_max_ms]}") | | median at most 1.5 ms |"
echo "| peak memory of the window (VmHWM) | $(mib "${W[peak_kb]}") | $dos_peak | at most 25 MiB |"
echo "| start-up to the window's map | $(spread start_map) | | |"
echo "| start-up to the first frame | $(spread start_first_frame) | | |"
if [ "${W[start_splash_shown]}" = 0 ]; then
  splash_row="never shown before the main menu"
else
  splash_row="$(spread start_splash)"
  [ "${W[start_splash_shown]}" != "$starts" ] &&
    splash_row+="; shown in ${W[start_splash_shown]} of $starts start-ups"
fi
echo "| start-up to the start-up line on screen | $splash_row | | at most 60 ms |"
echo "| start-up to the main menu (the line stays 1 s) | $(spread start_menu) | | |"
echo "| headless, a million-line script: peak memory | $(mib "${H[peak_kb]}") in $(f '%.2f s' \
  "$(awk -v m="${H[run_ms]}" 'BEGIN { print m / 1000 }')"), status ${H[status]} | | at most 20 MiB |"
echo
echo "Frames while idle: ${W[idle_frames]}; mouse: ${W[mouse_moves_per_s]} moves and" \
  "${W[mouse_damage_rects_per_s]} damage rectangles a second, ${W[mouse_threads]} threads," \
  "${W[mouse_wakeups_per_s]} wake-ups a second."
echo "The X server's own CPU in the same spans: $(f '%.2f %% idle, %.1f %% with the mouse moving' \
  "${W[idle_server_cpu_pct]}" "${W[mouse_server_cpu_pct]}")${D[idle_server_cpu_pct]:+$(f \
  ', %.2f %% beside DOSBox' "${D[idle_server_cpu_pct]}")}."
[ -n "$dosbox_note" ] && echo "$dosbox_note"

ps="$(median "${pixor_starts[@]}")"; fs="$(median "${floor_starts[@]}")"
pf="$(median "${pixor_frames[@]}")"; ff="$(median "${floor_frames[@]}")"
echo
echo "Beside a bare SDL2 program (bench/window_floor.c), medians of $rounds rounds in turn:"
echo
echo "| What | Pixor | bare SDL2 program | ratio | target |"
echo "|---|---|---|---|---|"
echo "| CPU per frame while the mouse moves | $(f '%.3f ms' "$pf") | $(f '%.3f ms' "$ff") |" \
  "$(f '%.2f' "$(awk -v a="$pf" -v b="$ff" 'BEGIN { print (b > 0 ? a / b : 0) }')") | at most 1.2 |"
echo "| start-up to the first frame | $(f '%.1f ms' "$ps") | $(f '%.1f ms' "$fs") |" \
  "$(f '%.2f' "$(awk -v a="$ps" -v b="$fs" 'BEGIN { print (b > 0 ? a / b : 0) }')") | at most 1.2 |"
echo
echo "Rounds, CPU per frame in ms: pixor ${pixor_frames[*]}; floor ${floor_frames[*]}."
echo "Rounds, start-up in ms: pixor ${pixor_starts[*]}; floor ${floor_starts[*]}."
exit 0
