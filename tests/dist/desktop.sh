#!/usr/bin/env bash
# The desktop entry: valid, starts the window with the chosen file, names the
# MIME type of the package's MIME file and an icon that is there in three sizes.
source "$(dirname "$0")/common.sh"
need desktop-file-validate
prefix=$WORK/prefix
install_into "$prefix"
entry=$prefix/share/applications/dorvek.desktop

desktop-file-validate "$entry" || fail "desktop-file-validate rejects dorvek.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "dorvek %f" ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "dorvek" ] || fail "Icon is '$(key Icon)'"
[ "$(key Type)" = "Application" ] || fail "Type is '$(key Type)'"
[ "$(key Terminal)" = "false" ] || fail "Terminal is '$(key Terminal)'"
# English by default, Turkish on a Turkish desktop.
for k in Name GenericName Comment; do
  [ -n "$(key "$k")" ] || fail "no default $k"
done
for k in 'GenericName\[tr\]' 'Comment\[tr\]'; do
  [ -n "$(key "$k")" ] || fail "no $k"
done
[ "$(key 'Comment\[tr\]')" != "$(key Comment)" ] || fail "the Turkish comment is the English one"

# Every MIME type of the entry is defined by the package.
IFS=';' read -ra types <<<"$(key MimeType)"
[ ${#types[@]} -gt 0 ] || fail "no MimeType"
for t in "${types[@]}"; do
  grep -q "<mime-type type=\"$t\">" "$prefix/share/mime/packages/dorvek.xml" || fail "$t is not in dorvek.xml"
done

# PNG: width and height are the big-endian words at 16 and 20.
for size in 48 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/dorvek.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$w $h" = "$size $size" ] || fail "$png is ${w}x${h}, not ${size}x${size}"
done

# With the prefix on the desktop's data path and its caches made as the
# packages' triggers make them, the desktop knows the window opens Paradox
# tables (GIO lists only programs it finds on the PATH).
if command -v gio >/dev/null 2>&1 && command -v update-mime-database >/dev/null 2>&1; then
  mkdir -p "$WORK/home"
  export PATH=$prefix/bin:$PATH HOME=$WORK/home XDG_DATA_HOME=$WORK/home XDG_DATA_DIRS=$prefix/share:/usr/share
  update-mime-database "$prefix/share/mime"
  update-desktop-database "$prefix/share/applications"
  apps=$(gio mime application/x-paradox-db 2>&1) || true
  grep -q 'dorvek.desktop' <<<"$apps" || fail "gio does not list dorvek.desktop for application/x-paradox-db: $apps"
fi
echo "ok"
