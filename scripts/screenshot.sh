#!/usr/bin/env bash
# Starts the window on a virtual screen (Xvfb) and saves it as a PNG (default
# docs/screenshot.png). Needs xvfb, xdotool and imagemagick (make deps).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
bin=${DORVEK:-build/dorvek}
mkdir -p "$(dirname "$out")"

. scripts/xvfb.sh
start_virtual_screen 90

runtime=$(mktemp -d)
XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime QT_QPA_PLATFORM=xcb "$bin" &
app=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^Dorvek v1.0$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not come up" >&2; exit 1; }
sleep 0.5
/usr/bin/import -window "$win" "$out"
echo "$out"

# With a second name: the pointer rests on the Start button until its hint is up.
if [ -n "${2:-}" ]; then
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + 150)) $((Y + 30))
  sleep 1.2
  /usr/bin/import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 120))+$((X > 100 ? X - 100 : 0))+$((Y > 120 ? Y - 120 : 0))" +repage "$2"
  echo "$2"
fi
