#!/usr/bin/env bash
# The Debian package as `make package` builds it: its name, its fields, its
# dependencies, its files, and dorvek-cli running out of it.
source "$(dirname "$0")/common.sh"
CPACK=$5
VERSION=$6
need dpkg dpkg-deb dpkg-shlibdeps file
(cd "$BUILD" && "$CPACK" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$WORK/out/dorvek_${VERSION}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$WORK/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dorvek ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Both layouts are told, not only the window's.
for layout in padded "standard CSV"; do
  field Description | tr '\n' ' ' | grep -qF "$layout" || fail "the Description does not name the $layout layout"
done
# A name in a dependency field: "name", "name (>= 1)", ...
names() { field "$1" | tr ',|' '\n\n' | sed -E 's/^ *([^ (]+).*/\1/'; }
for p in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 fonts-liberation fonts-wine; do
  names Depends | grep -qxF "$p" || fail "Depends lacks $p: $(field Depends)"
done
names Recommends | grep -qxF qt6-translations-l10n || fail "Recommends lacks qt6-translations-l10n: $(field Recommends)"

diff <(expected_files | sed 's|^|usr/|') \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort) ||
  fail "the package's files differ from the expected list (above: < expected, > packaged)"

dpkg-deb -x "$deb" "$WORK/root"
for program in dorvek dorvek-cli; do
  file "$WORK/root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
done
out=$(cd "$WORK" && "$WORK/root/usr/bin/dorvek-cli" --help) || fail "the packaged dorvek-cli --help failed"
[[ $out == Kullanım:* ]] || fail "the packaged dorvek-cli --help: $out"
echo "ok: $(basename "$deb"), Depends: $(field Depends)"
