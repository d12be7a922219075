#!/usr/bin/env bash
# Takes a screenshot of the player on the demo tour under a virtual X server.
#   tools/screenshot.sh [WIDTHxHEIGHT] [OUT.png] [PLAYER OPTION...]
# Defaults: 1920x1080 and docs/screenshot-WIDTHxHEIGHT.png. The options after
# OUT.png go to the player (--text-scale auto). SONAVIA_TOUR names another
# tour folder, SONAVIA_BUILD another build folder; SONAVIA_SCREENSHOT_KEYS
# lists keys typed into the player once it is up (xdotool names: "space").
# Builds the player when needed; needs xvfb-run, xdotool and ImageMagick's
# import.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-1920x1080}
if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "usage: $0 [WIDTHxHEIGHT] [OUT.png] [PLAYER OPTION...]" >&2
  exit 2
fi
out=${2:-$top/docs/screenshot-$size.png}
shift $(( $# < 2 ? $# : 2 ))
case "$out" in /*) ;; *) out=$PWD/$out ;; esac
tour=${SONAVIA_TOUR:-$top/examples/demo-tour}
build=${SONAVIA_BUILD:-$top/build}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
wait_seconds=${SONAVIA_SCREENSHOT_WAIT:-4}
keys=${SONAVIA_SCREENSHOT_KEYS:-}

bash "$top/tools/install-deps.sh" --screenshot
if [ ! -f "$tour/config.txt" ]; then
  echo "No tour at $tour (config.txt missing)" >&2
  exit 1
fi
if [ ! -x "$build/sonavia-player" ] || [ ! -d "$build/Skins" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONAVIA_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sonavia-player skins >/dev/null
mkdir -p "$(dirname "$out")"

# Runs inside the virtual server: the player in the background, the capture
# once it has drawn, then the player is ended by its own process id.
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -eu
cd "$1"
program=$2 picture=$3 wait_seconds=$4 keys=$5
shift 5
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$program" "$@" &
player=$!
if [ -n "$keys" ]; then
  sleep 2
  for key in $keys; do
    xdotool key "$key"
    sleep 0.3
  done
fi
sleep "$wait_seconds"
if ! kill -0 "$player" 2>/dev/null; then
  status=0
  wait "$player" || status=$?
  echo "the player ended before the screenshot (exit status $status)" >&2
  exit 1
fi
import -window root "$picture"
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 ${size}x24" bash "$inner" "$tour" "$build/sonavia-player" "$out" "$wait_seconds" \
  "$keys" "$@"
echo "$out"
