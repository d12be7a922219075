#!/usr/bin/env bash
# Runs the player on the demo tour under a virtual X server with its own
# D-Bus session and accessibility bus, and lets tools/atspi/check-tree.py read
# its tree as a screen reader does.
#   tools/atspi/test-screen-reader.sh [BUILD_DIR]
# Needs Xvfb, dbus-run-session, at-spi2-core and Debian's python3-pyatspi
# (imported by /usr/bin/python3, whatever python3 comes first on PATH).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build-test}" && pwd)
tour=${SONAVIA_TOUR:-$top/examples/demo-tour}

if [ "${SONAVIA_IN_SESSION:-}" != 1 ]; then
  exec env SONAVIA_IN_SESSION=1 dbus-run-session -- "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb writes the number it took.
exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

# The accessibility bus; asking for its address before it has an owner
# would start a second launcher.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.1
done

(cd "$tour" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
  exec "$build/sonavia-player" >"$work/player.log" 2>&1) &
pids+=($!)

status=0
/usr/bin/python3 "$top/tools/atspi/check-tree.py" || status=$?
if [ "$status" -ne 0 ]; then
  echo "-- player output:"
  cat "$work/player.log" || true
fi
exit "$status"
