#!/usr/bin/env bash
# Builds the Debian package from a finished build directory, unpacks it into an
# empty root and checks that what it installs works: both programs, the
# manual pages, the desktop entry with its icon, and the examples.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/*.deb)"
# Outputs are captured first: grep -q stops reading early, and under pipefail
# the writer's broken pipe would fail the test.
info="$(dpkg-deb --info "$deb")"
grep -q "Package: pixor" <<<"$info"
grep -q "Depends:.*libsdl2" <<<"$info"
# Loaded by pixorfont at run time, so named by hand.
grep -q "Depends:.*libwoff1" <<<"$info"
grep -q "Depends:.*libpng16" <<<"$info"
root="$work/root"
dpkg-deb -x "$deb" "$root"

for f in usr/bin/pixor usr/bin/pixorfont usr/share/man/man1/pixor.1 usr/share/man/man1/pixorfont.1 \
         usr/share/applications/pixor.desktop usr/share/icons/hicolor/64x64/apps/pixor.png \
         usr/share/doc/pixor/README.md usr/share/doc/pixor/examples/pixor-default.fnt \
         usr/share/doc/pixor/examples/session.txt usr/share/doc/pixor/examples/PIXOR.CFG; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
grep -q "^Exec=pixor %f$" "$root/usr/share/applications/pixor.desktop"
grep -q "^Icon=pixor$" "$root/usr/share/applications/pixor.desktop"

help="$("$root/usr/bin/pixorfont" --help)"
grep -q "Usage: pixorfont" <<<"$help"
manual="$(MANPATH="$root/usr/share/man" man -P cat pixor 2>/dev/null)"
grep -q "editor for 8 x 8 bitmap fonts" <<<"$manual"
manual="$(MANPATH="$root/usr/share/man" man -P cat pixorfont 2>/dev/null)"
grep -q "pixorfont import" <<<"$manual"

# The installed editor runs a session headless: save the built-in font, quit.
cd "$work"
cat > session.txt <<'SCRIPT'
key F
key S
type saved.fnt
key Enter
key Q
key Y
SCRIPT
PIXOR_SCRIPT=session.txt "$root/usr/bin/pixor"
cmp SAVED.FNT "$root/usr/share/doc/pixor/examples/pixor-default.fnt"
shown="$("$root/usr/bin/pixorfont" show SAVED.FNT A)"
grep -q "0x41 'A'" <<<"$shown"
# The installed pixorfont finds the libraries it loads at run time.
"$root/usr/bin/pixorfont" export SAVED.FNT saved.woff2 --format woff2
[ "$(head -c 4 saved.woff2)" = wOF2 ]
"$root/usr/bin/pixorfont" export SAVED.FNT saved.png
[ "$(head -c 4 saved.png | tail -c 3)" = PNG ]
echo "package ok: $(basename "$deb")"
