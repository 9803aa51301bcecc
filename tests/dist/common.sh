# Sourced by the packaging checks. Arguments of every check: the build folder,
# a scratch folder of its own, the source folder, the real tables' folder.
set -euo pipefail
BUILD=$1
WORK=$2
SOURCE=$3
FIXTURES=$4
rm -rf "$WORK"
mkdir -p "$WORK"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# CTest counts exit status 77 as skipped.
need() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (scripts/deps.sh installs it)"; exit 77; }
  done
}

# install_into DIR: the build installed into DIR, as `cmake --install` does it.
install_into() {
  cmake --install "$BUILD" --prefix "$1" >/dev/null
}

# The files an installation holds, below its prefix.
expected_files() {
  cat <<'LIST'
bin/dorvek
bin/dorvek-cli
share/applications/dorvek.desktop
share/bash-completion/completions/dorvek-cli
share/icons/hicolor/128x128/apps/dorvek.png
share/icons/hicolor/256x256/apps/dorvek.png
share/icons/hicolor/48x48/apps/dorvek.png
share/man/en/man1/dorvek-cli.1.gz
share/man/en/man1/dorvek.1.gz
share/man/man1/dorvek-cli.1.gz
share/man/man1/dorvek.1.gz
share/mime/packages/dorvek.xml
LIST
}

# The options dorvek-cli's help names, one a line: "-h", "--out-dir" ...
help_options() {
  "$1" --help | grep -oE '(^|[[:space:],[])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[[:space:],[]//' | sort -u
}

# The commands dorvek-cli's usage lines name after the program ("info" ...), one a line.
help_commands() {
  "$1" --help | sed -n 's/^  dorvek-cli \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' | sort -u
}
