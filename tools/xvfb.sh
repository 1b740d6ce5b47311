# Sourced by the scripts: gives this shell a display, starting Xvfb when there is none.
# Xvfb runs with -noreset so that clients can come and go without the server resetting under them.

redhill_ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    REDHILL_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && { trap 'kill "$REDHILL_XVFB_PID" 2>/dev/null || true' EXIT; return 0; }
      sleep 0.1
    done
    kill "$REDHILL_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}
