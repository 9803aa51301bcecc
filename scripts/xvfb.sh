# Sourced by the screenshot scripts: starts a virtual screen (Xvfb) on a free-looking
# display from $1 up, exports DISPLAY, and stops the screen and "$app" on exit.
start_virtual_screen() {
  display=:$(($1 + RANDOM % 9))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  app=""
  cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
  }
  trap cleanup EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
}
