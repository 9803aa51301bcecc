#!/usr/bin/env bash
# Converts a fixture table into an Excel workbook and shows it in LibreOffice
# Calc on a virtual screen (Xvfb); saves the screen as a PNG (default
# docs/screenshot-xlsx.png), the README's picture of the workbook mode.
# Needs xvfb, xdotool, imagemagick and libreoffice-calc.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot-xlsx.png}
table=${TABLE:-tests/fixtures/paradox-mb/events.db}
name=$(basename "${table%.*}")
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
book=$work/$name.xlsx
LC_ALL=C build/dorvek-cli --format xlsx "$table" "$book"

# A profile of its own, without the first start's dialogs.
profile=$work/profile
mkdir -p "$profile/user"
cat >"$profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.ToolbarMode"><prop oor:name="ActiveCalc" oor:op="fuse"><value>Default</value></prop></item>
XCU
echo '</oor:items>' >>"$profile/user/registrymodifications.xcu"

. scripts/xvfb.sh
start_virtual_screen 70
# LibreOffice runs as a group of processes: the whole group goes at the end.
setsid soffice --calc --norestore --nologo --nodefault "-env:UserInstallation=file://$profile" "$book" \
  >/dev/null 2>&1 &
office=$!
trap 'kill -- -"$office" 2>/dev/null || true; cleanup; rm -rf "$work"' EXIT

win=""
for _ in $(seq 600); do
  win=$(xdotool search --onlyvisible --name "$name.xlsx" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "LibreOffice did not come up" >&2; exit 1; }
# It draws the sheet after its window appears.
sleep 4
/usr/bin/import -window root "$out"
echo "$out"
