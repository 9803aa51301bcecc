#!/usr/bin/env bash
# Uses the window as a person would, on a virtual screen (Xvfb): Start, a fixture
# table in the open dialog, a new name in the save dialog; then a run whose table
# does not exist. Saves the window after the first run and the error box of the
# second (default docs/screenshot-after-run.png and docs/screenshot-error.png).
# Needs xvfb, xdotool and imagemagick (make deps) and the fixture tables in tests/fixtures/
set -euo pipefail
cd "$(dirname "$0")/.."
after=${1:-docs/screenshot-after-run.png}
error=${2:-docs/screenshot-error.png}
table=${TABLE:-$(pwd)/tests/fixtures/paradox/CUSTOMER.DB}
bin=${DORVEK:-build/dorvek}
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"

. scripts/xvfb.sh
start_virtual_screen 80

XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=xcb "$bin" &
app=$!

wait_for() { # a visible window whose name matches $1
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "no window '$1'" >&2
  exit 1
}
answer() { # types $2 into the dialog named $1 and accepts
  local d
  d=$(wait_for "$1")
  sleep 0.3
  xdotool windowfocus "$d"
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  xdotool key Return
}
press_start() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + 200)) $((Y + 25)) click 1
}

win=$(wait_for '^Dorvek v1.0$')
sleep 0.5
press_start
answer 'Paradox Dosyas' "$table"
answer 'Yeni Dosya' "$work/out/musteri"
for _ in $(seq 50); do [ -s "$work/out/musteri.Csv" ] && break; sleep 0.1; done
xdotool mousemove 5 5 # no hint in the picture
sleep 3.5
/usr/bin/import -window "$win" "$after"
echo "$after ($(wc -l < "$work/out/musteri.Csv") lines in musteri.Csv)"

press_start
answer 'Paradox Dosyas' "$work/yok/MUSTERI.DB"
answer 'Yeni Dosya' "$work/out/yok.csv"
sleep 1.5
xdotool mousemove 5 5
eval "$(xdotool getwindowgeometry --shell "$win")"
/usr/bin/import -window root -crop "$((WIDTH + 54))x$((HEIGHT + 36))+$((X - 27))+$((Y - 18))" +repage "$error"
echo "$error"
xdotool key Return
rm -rf "$work"
