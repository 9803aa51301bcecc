#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: exactly the expected files, the programs
# run from there without the build folder.
source "$(dirname "$0")/common.sh"
prefix=$WORK/prefix
install_into "$prefix"

diff <(expected_files) <(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort) ||
  fail "the installed files differ from the expected list (above: < expected, > installed)"
for program in dorvek dorvek-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  # The build tree's library path is dropped on install.
  if readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD"; then
    fail "bin/$program still looks for libraries in the build folder"
  fi
done

out=$(cd "$WORK" && "$prefix/bin/dorvek-cli" --help) || fail "dorvek-cli --help failed"
[[ $out == Kullanım:* ]] || fail "dorvek-cli --help does not begin with its usage: $out"

# The window comes up from the prefix and waits for its user: still running
# after a moment is what is expected.
mkdir -p "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
set +e
(cd "$WORK" && HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime \
  QT_QPA_PLATFORM=offscreen timeout 2 "$prefix/bin/dorvek" >"$WORK/dorvek.log" 2>&1)
rc=$?
set -e
[ $rc -eq 124 ] || { cat "$WORK/dorvek.log" >&2; fail "the installed window ended at once with status $rc"; }
echo "ok"
