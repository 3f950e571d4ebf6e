#!/usr/bin/env bash
# Checks the Debian package: lintian finds no error or warning, the metadata and
# the desktop entry validate, and what it installs works when unpacked into an
# empty root (both programs, the manual pages, the desktop entry with its icon,
# the bash completion and the examples). Without DEB it first builds one
# (without its tests) from a copy of SOURCE_DIR's files, as a clean clone has them.
# Usage: package_test.sh SOURCE_DIR [DEB]
set -euo pipefail
source="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

deb="${2:-}"
if [ -z "$deb" ]; then
  mkdir "$work/src" "$work/src/pixor"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 cp --parents -t "$work/src/pixor" 2>/dev/null || true)
  log="$work/build.log"
  if ! (cd "$work/src/pixor" && DEB_BUILD_OPTIONS="nocheck parallel=8" \
        dpkg-buildpackage -us -uc -b -Pnocheck >"$log" 2>&1); then
    tail -n 40 "$log"
    exit 1
  fi
  deb="$(ls "$work"/src/pixor_*.deb)"
fi
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"

lintian --fail-on error,warning --tag-display-limit 0 "$deb"

# Outputs are captured first: grep -q stops reading early, and under pipefail
# the writer's broken pipe would fail the test.
info="$(dpkg-deb --info "$deb")"
grep -q "Package: pixor" <<<"$info"
grep -q "Depends:.*libsdl2" <<<"$info"
# Loaded by pixorfont at run time, so named by hand.
grep -q "Depends:.*libwoff1" <<<"$info"
grep -q "Depends:.*libpng16" <<<"$info"
version="$(dpkg-deb --field "$deb" Version)"
root="$work/root"
dpkg-deb -x "$deb" "$root"

share="usr/share"
for f in usr/bin/pixor usr/bin/pixorfont $share/man/man1/pixor.1.gz $share/man/man1/pixorfont.1.gz \
         $share/applications/pixor.desktop $share/icons/hicolor/64x64/apps/pixor.png \
         $share/metainfo/io.github.pixor.pixor.metainfo.xml \
         $share/bash-completion/completions/pixorfont $share/doc/pixor/copyright \
         $share/doc/pixor/changelog.gz $share/doc/pixor/README.md.gz \
         $share/doc/pixor/examples/pixor-default.fnt $share/doc/pixor/examples/session.txt \
         $share/doc/pixor/examples/PIXOR.CFG; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
desktop="$root/$share/applications/pixor.desktop"
desktop-file-validate "$desktop"
grep -q "^Exec=pixor --extras %f$" "$desktop"
grep -q "^Icon=pixor$" "$desktop"
grep -q "^Categories=Graphics;$" "$desktop"
appstreamcli validate --no-net "$root/$share/metainfo/io.github.pixor.pixor.metainfo.xml" >/dev/null
grep -q "<release version=\"$version\"" "$root/$share/metainfo/io.github.pixor.pixor.metainfo.xml"

[ "$("$root/usr/bin/pixorfont" --version)" = "pixorfont $version" ]
help="$("$root/usr/bin/pixorfont" --help)"
grep -q "Usage: pixorfont" <<<"$help"
manual="$(MANPATH="$root/$share/man" man -P cat pixor 2>/dev/null)"
grep -q "editor for 8 x 8 bitmap fonts" <<<"$manual"
manual="$(MANPATH="$root/$share/man" man -P cat pixorfont 2>/dev/null)"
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
cmp SAVED.FNT "$root/$share/doc/pixor/examples/pixor-default.fnt"
shown="$("$root/usr/bin/pixorfont" show SAVED.FNT A)"
grep -q "0x41 'A'" <<<"$shown"
# The installed pixorfont finds the libraries it loads at run time.
"$root/usr/bin/pixorfont" export SAVED.FNT saved.woff2 --format woff2
[ "$(head -c 4 saved.woff2)" = wOF2 ]
"$root/usr/bin/pixorfont" export SAVED.FNT saved.png
[ "$(head -c 4 saved.png | tail -c 3)" = PNG ]
echo "package ok: $(basename "$deb")"
