#!/usr/bin/env bash
# Installs the Debian packages that Dorvek needs; quick and silent when all are there.
set -euo pipefail

packages=(
  cmake g++ clang make libgtest-dev pkg-config libxlsxwriter-dev
  qt6-base-dev qt6-translations-l10n
  fonts-liberation fonts-wine
  xvfb xdotool imagemagick
  dpkg-dev file python3 python3-pandas python3-openpyxl
  pkg-config libuchardet-dev
  desktop-file-utils libxml2-utils shared-mime-info libglib2.0-bin man-db bash-completion
  libsqlite3-dev sqlite3
  dosfstools fusefat
  # The real consumers of the SQL dumps' tests. Each test starts its own server
  # in a temporary folder on a Unix socket there, without networking, so a
  # default cluster that the packages may set up and start is never used and
  # cannot clash.
  postgresql-15 mariadb-server mariadb-client
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Kuruluyor: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
