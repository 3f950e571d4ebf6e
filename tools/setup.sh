#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages the build needs
# (only those missing) and configures and builds one build directory.
set -euo pipefail

PIXOR_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev xfonts-base
                libacl1-dev libattr1-dev libgtest-dev libbenchmark-dev)

pixor_install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# pixor_configure DIR [cmake options...]: once per build directory.
pixor_configure() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

# pixor_build DIR [cmake options...]: configures and builds everything.
pixor_build() {
  pixor_configure "$@"
  cmake --build "$1" -- -j"$(nproc)"
}

# pixor_unpack_test_fonts DIR: real 8 x 8 console fonts from Debian's packages,
# unpacked (not installed) into DIR for the font conversion tests.
pixor_unpack_test_fonts() {
  local dir="$1"
  [ -f "$dir/usr/share/consolefonts/cp850-8x8.psf.gz" ] && return 0
  mkdir -p "$dir/debs"
  if ! (cd "$dir/debs" && apt-get download -qq console-data console-setup-linux 2>/dev/null); then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    (cd "$dir/debs" && apt-get download -qq console-data console-setup-linux)
  fi
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir"; done
}
