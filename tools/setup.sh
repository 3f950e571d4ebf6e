#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages the build needs
# (only those missing) and configures and builds one build directory.
set -euo pipefail

PIXOR_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev xfonts-base
                libacl1-dev libattr1-dev libwoff-dev libfreetype-dev libgtest-dev libbenchmark-dev)

# How long apt-get waits for another process (an upgrade in the background,
# another build) to let go of apt's locks before it gives up.
PIXOR_APT_LOCK_WAIT_S="${PIXOR_APT_LOCK_WAIT_S:-600}"
PIXOR_APT_RETRY_S=2

# pixor_apt_get ARGS...: apt-get, through sudo when not root, waiting for the
# locks: dpkg's through DPkg::Lock::Timeout, and the package lists' and the
# archive cache's, which apt-get never waits for, by trying again while the
# error is a lock held by someone else.
pixor_apt_get() {
  local sudo="" log status waited=0
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  log="$(mktemp)"
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$PIXOR_APT_LOCK_WAIT_S" "$@" 2>"$log" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$log" ||
       [ "$waited" -ge "$PIXOR_APT_LOCK_WAIT_S" ]; then
      cat "$log" >&2
      rm -f "$log"
      return "$status"
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another process to release apt's lock..." >&2
    sleep "$PIXOR_APT_RETRY_S"
    waited=$((waited + PIXOR_APT_RETRY_S))
  done
}

pixor_install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  pixor_apt_get update -qq
  pixor_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# pixor_configure DIR [cmake options...]: once per build directory.
pixor_configure() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

# pixor_build_release: the two programs as ./run.sh runs them, in build/release.
pixor_build_release() {
  pixor_configure build/release -DCMAKE_BUILD_TYPE=Release -DPIXOR_BENCH=OFF
  cmake --build build/release --target pixor pixorfont -- -j"$(nproc)"
}

# pixor_build DIR [cmake options...]: configures and builds everything.
pixor_build() {
  pixor_configure "$@"
  cmake --build "$1" -- -j"$(nproc)"
}

# The Debian source packages the web page compiles with emscripten (its own
# ports would download them from elsewhere): zlib for gzip, libpng for PNG
# sheets, the WOFF2 encoder and Brotli for WOFF2 fonts.
PIXOR_WEB_SOURCE_PACKAGES=(zlib libpng1.6 woff2 brotli)

# pixor_add_deb_src: a deb-src entry for the release's main suite, on the
# mirror of its deb entry, so that apt-get source can fetch source packages.
pixor_add_deb_src() {
  local list=/etc/apt/sources.list.d/pixor-sources.sources codename uri keyring sudo=""
  [ -f "$list" ] && return 0
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  # The first deb822 stanza or one-line entry that names the suite.
  uri="$(awk -v suite="$codename" '
    /^URIs:/ { u = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && u != "") { print u; exit } }
    /^deb / { for (i = 2; i <= NF; i++) if ($i == suite) { print $(i - 1); exit } }' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n 1)"
  uri="${uri:-http://deb.debian.org/debian}"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$uri" "$codename" "$keyring" | $sudo tee "$list" >/dev/null
  pixor_apt_get update -qq
}

# pixor_fetch_web_sources DIR: the source packages unpacked once into DIR, one
# folder per package (DIR/zlib, DIR/libpng1.6...), for the web build to compile.
pixor_fetch_web_sources() {
  local dir="$1" pkg work unpacked
  mkdir -p "$dir"
  for pkg in "${PIXOR_WEB_SOURCE_PACKAGES[@]}"; do
    [ -d "$dir/$pkg" ] && continue
    pixor_add_deb_src
    command -v dpkg-source >/dev/null || pixor_install_packages dpkg-dev
    work="$(mktemp -d "$dir/.fetch-XXXXXX")"
    (cd "$work" && apt-get source -qq "$pkg" >/dev/null 2>&1) ||
      { pixor_apt_get update -qq && (cd "$work" && apt-get source -qq "$pkg" >/dev/null); }
    unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    mv "$unpacked" "$dir/$pkg"
    rm -rf "$work"
  done
}

# pixor_build_web DIR PAGE_DIR: the web page built with emscripten in build
# directory DIR, written to PAGE_DIR. Debian's emscripten finds its JavaScript
# modules in Debian's node module folder, which a node from elsewhere does not
# look in.
pixor_build_web() {
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  local sources
  pixor_fetch_web_sources "$1/sources"
  sources="$(cd "$1/sources" && pwd)"
  # Configured again when an older configuration does not know the sources.
  if [ ! -f "$1/build.ninja" ] || ! grep -qxF "PIXOR_WEB_SOURCES:PATH=$sources" "$1/CMakeCache.txt"; then
    emcmake cmake -S . -B "$1" -G Ninja -DPIXOR_WEB=ON -DCMAKE_BUILD_TYPE=MinSizeRel \
      -DPIXOR_WEB_PAGE_DIR="$2" -DPIXOR_WEB_SOURCES="$sources" >/dev/null
  fi
  cmake --build "$1"
}

# pixor_install_puppeteer DIR: puppeteer-core from npm into DIR/node_modules
# for the browser tests, which drive Debian's Chromium (no browser download).
pixor_install_puppeteer() {
  [ -d "$1/node_modules/puppeteer-core" ] && return 0
  if ! command -v npm >/dev/null; then pixor_install_packages npm; fi
  mkdir -p "$1"
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$1" --no-audit --no-fund --loglevel=error \
    puppeteer-core@24 >/dev/null
}

# pixor_unpack_test_fonts DIR: real 8 x 8 console fonts from Debian's packages,
# unpacked (not installed) into DIR for the font conversion tests.
pixor_unpack_test_fonts() {
  local dir="$1"
  [ -f "$dir/usr/share/consolefonts/cp850-8x8.psf.gz" ] && return 0
  mkdir -p "$dir/debs"
  if ! (cd "$dir/debs" && apt-get download -qq console-data console-setup-linux 2>/dev/null); then
    pixor_apt_get update -qq
    (cd "$dir/debs" && apt-get download -qq console-data console-setup-linux)
  fi
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir"; done
}
