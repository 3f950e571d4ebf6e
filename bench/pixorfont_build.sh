# Sourced by the pixorfont benchmarks: sets pixorfont and font, the absolute
# paths of pixorfont and the built-in font in the build directory $1: by
# default build/release, else build/test; when neither has both, build/release
# is built as ./run.sh does. Installs hyperfine and python3, which they use.
source tools/setup.sh
pixor_install_packages hyperfine python3

build="${1:-}"
if [ -z "$build" ]; then
  for candidate in build/release build/test; do
    [ -x "$candidate/pixorfont" ] && [ -f "$candidate/share/pixor-default.fnt" ] &&
      { build="$candidate"; break; }
  done
fi
if [ -z "$build" ]; then
  pixor_install_packages "${PIXOR_PACKAGES[@]}"
  pixor_configure build/release -DCMAKE_BUILD_TYPE=Release -DPIXOR_BENCH=OFF
  cmake --build build/release --target pixorfont pixor_share
  build=build/release
fi
pixorfont="$(realpath "$build/pixorfont")"
font="$(realpath "$build/share/pixor-default.fnt")"
