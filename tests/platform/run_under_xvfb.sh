#!/bin/sh
# Runs a test program on a virtual X server of its own, on the first free
# display: the server picks its number itself (-displayfd) and says it
# once it takes connections, so two checks, or another server on the
# machine, never meet. A check that cannot have its window fails: make
# test's set-up (scripts/setup.sh) installs the X tools.
# CORVALO_XVFB_WM=openbox starts that window manager on the server first
# (one that draws a title bar and a frame round each window) and runs the
# program once it manages the screen.
#   run_under_xvfb.sh PROGRAM [ARGUMENT...]
for tool in Xvfb xdotool ${CORVALO_XVFB_WM:+$CORVALO_XVFB_WM xprop}; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: scripts/setup.sh installs it"
    exit 1
  fi
done
# The screen is 1024x768 unless CORVALO_XVFB_SCREEN names another
# (WIDTHxHEIGHTxDEPTH). -noreset: the server must not restart between two
# windows of the program.
work=$(mktemp -d "${TMPDIR:-/tmp}/corvalo-xvfb-XXXXXX")
Xvfb -displayfd 3 -screen 0 "${CORVALO_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
  3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
manager=
stop() {
  if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap 'stop; exit 1' INT TERM
# The server writes its number when it is ready; a loaded machine may take
# a while, so the limit is generous.
limit=${CORVALO_XVFB_START_SECONDS:-60}
waited=0
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the X server did not start:"
    cat "$work/server.log"
    stop
    exit 1
  fi
  if [ "$waited" -ge $((limit * 10)) ]; then
    echo "timed out waiting for X: no display after $limit s"
    stop
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
if [ -n "$CORVALO_XVFB_WM" ]; then
  # Its own empty settings folder: the manager's defaults, whatever the
  # user running the tests has set up.
  mkdir -p "$work/config"
  XDG_CONFIG_HOME="$work/config" "$CORVALO_XVFB_WM" >"$work/manager.log" 2>&1 &
  manager=$!
  # A manager says it manages the screen by naming a window of its own on
  # the root window (_NET_SUPPORTING_WM_CHECK).
  waited=0
  while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$manager" 2>/dev/null; then
      echo "the window manager $CORVALO_XVFB_WM did not start:"
      cat "$work/manager.log"
      manager=
      stop
      exit 1
    fi
    if [ "$waited" -ge $((limit * 10)) ]; then
      echo "timed out waiting for $CORVALO_XVFB_WM: it did not manage the screen after $limit s"
      stop
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
fi
"$@"
status=$?
stop
exit $status
