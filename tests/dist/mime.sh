#!/usr/bin/env bash
# The MIME type of Paradox tables, through the desktop's own lookup (GIO, as
# file managers use it): every real table is one; SQLite databases, index files
# and other .db files are not.
source "$(dirname "$0")/common.sh"
need xmllint update-mime-database gio python3
prefix=$WORK/prefix
install_into "$prefix"
xmllint --noout "$prefix/share/mime/packages/dorvek.xml" || fail "dorvek.xml is not well-formed"

mkdir -p "$WORK/home"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home XDG_DATA_DIRS=$prefix/share:/usr/share
update-mime-database "$prefix/share/mime" || fail "update-mime-database rejects dorvek.xml"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
ours=application/x-paradox-db

tables=0
for table in "$FIXTURES"/paradox/*.[dD][bB] "$FIXTURES"/paradox-mb/*.[dD][bB]; do
  [ "$(type_of "$table")" = "$ours" ] || fail "$table is $(type_of "$table"), not $ours"
  tables=$((tables + 1))
done
[ $tables -ge 30 ] || fail "only $tables real tables found under $FIXTURES"

files=$WORK/files
mkdir -p "$files"
python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1]); c.execute("create table musteri (ad text)"); c.commit(); c.close()' "$files/sqlite.db"
cp "$files/sqlite.db" "$files/SQLITE.DB"
for f in sqlite.db SQLITE.DB; do
  [ "$(type_of "$files/$f")" = application/vnd.sqlite3 ] || fail "an SQLite database named $f is $(type_of "$files/$f")"
done

# header NAME TYPE BLOCK LEVEL [LENGTH]: a file of LENGTH (64) zero bytes with
# the file type at 0x04, the block size at 0x05 and the table level at 0x39.
header() {
  python3 -c 'import sys
name, kind, block, level, length = sys.argv[1], *map(int, sys.argv[2:])
b = bytearray(length)
for at, v in ((4, kind), (5, block), (0x39, level)):
    if at < length: b[at] = v
open(name, "wb").write(b)' "$files/$1" "$2" "$3" "$4" "${5:-64}"
}
# name type block level: whether it is a table.
while read -r name kind block level want; do
  header "$name" "$kind" "$block" "$level"
  got=$(type_of "$files/$name")
  if [ "$want" = yes ]; then
    [ "$got" = "$ours" ] || fail "$name (type $kind, block $block, level $level) is $got, not a table"
  else
    [ "$got" != "$ours" ] || fail "$name (type $kind, block $block, level $level) is taken for a table"
  fi
done <<'CASES'
keyed.db 0 2 12 yes
unkeyed.db 2 1 3 yes
level4.db 0 16 4 yes
level7.db 2 4 7 yes
level8.db 2 8 8 yes
level11.db 0 31 11 yes
block32.db 2 32 11 yes
index.db 1 2 11 no
secondary.db 3 2 11 no
incrementing.db 5 2 11 no
block0.db 2 0 11 no
block33.db 2 33 11 no
block64.db 0 64 11 no
level2.db 2 2 2 no
level13.db 2 2 13 no
level16.db 0 2 16 no
CASES

# Too short to hold the table level.
header short.db 2 2 11 57
[ "$(type_of "$files/short.db")" != "$ours" ] || fail "a 57-byte file is taken for a table"
: >"$files/empty.db"
[ "$(type_of "$files/empty.db")" != "$ours" ] || fail "an empty file is taken for a table"
# A table's primary index, renamed.
cp "$FIXTURES/paradox/long.px" "$files/long-index.db"
[ "$(type_of "$files/long-index.db")" != "$ours" ] || fail "an index file (.PX) is taken for a table"

# A folder run of dorvek-cli passes over exactly the .db files the desktop
# does not take for tables (the others it tries, and these fail to open).
err=$("$prefix/bin/dorvek-cli" --out-dir "$WORK/out" "$files" 2>&1 >/dev/null || true)
for f in "$files"/*.[dD][bB]; do
  line="dorvek-cli: Paradox tablosu değil, atlandı: $f"
  if [ "$(type_of "$f")" = "$ours" ]; then
    ! grep -qxF "$line" <<<"$err" || fail "dorvek-cli passes over $f, which the desktop takes for a table"
  else
    grep -qxF "$line" <<<"$err" || fail "dorvek-cli does not pass over $f, which the desktop takes for no table"
  fi
done
echo "ok: $tables tables"
