# Sourced: makes sure a display is there for Wine's windows. Starts a virtual
# one (Xvfb) when none is reachable and stops it when the shell exits.
if [ -z "${DISPLAY:-}" ] || ! timeout 5 xdpyinfo >/dev/null 2>&1; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    _xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    # Two runs that start together may both try this number: the lock names
    # the server that got it. The other takes the next number, and never
    # stops a display that another run's windows use.
    if [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" != "$_xvfb_pid" ]; then
      kill $_xvfb_pid 2>/dev/null
      continue
    fi
    export DISPLAY=":$n"
    trap 'kill $_xvfb_pid 2>/dev/null' EXIT
    break
  done
fi
