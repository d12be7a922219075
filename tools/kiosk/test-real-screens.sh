#!/usr/bin/env bash
# The player in kiosk mode on real display servers, driven as visitors drive it:
#   tools/kiosk/test-real-screens.sh [BUILD_DIR] [SHOTS_DIR]
# - under a headless Wayland compositor (weston, as an unprivileged user): the
#   main window full screen, then the enlarged view and the instructions window
#   above it. Nothing can send input into weston's headless output here, so the
#   player makes up the clicks itself (SONAVIA_SCRIPTED_INPUT, test runs only);
# - under a virtual X server with openbox, and with no window manager at all:
#   real input through xdotool. A double click on a map spot that lies over
#   "Выход" starts the stop and leaves the player running; "Выход" without the
#   staff keys does nothing; a broken slide failing again and again shows one
#   error box; the idle time brings back the start-up state; Ctrl+Alt+"Выход"
#   ends it.
# Each check reads the status file and the process, and saves a screenshot to
# SHOTS_DIR (default: a temporary folder; docs/ holds the committed ones).
# Exits non-zero on the first failed check. Needs weston, xvfb, openbox,
# xdotool and ImageMagick (tools/install-deps.sh --test).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build-test}" && pwd)
shots=${2:-}
[ -z "$shots" ] || { mkdir -p "$shots"; shots=$(cd "$shots" && pwd); }
player=$build/sonavia-player
user=${SONAVIA_TEST_USER:-sonavia-test}
[ -x "$player" ] || { echo "no player at $player (build first)" >&2; exit 1; }
[ -d "$build/Skins" ] || { echo "no skins beside $player" >&2; exit 1; }

work=$(mktemp -d /tmp/sonavia-kiosk-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "$shots" ] || shots=$work/shots
mkdir -p "$shots"

fail() { echo "FAILED: $*" >&2; exit 1; }
ok() { echo "ok - $*"; }

# The demo tour with stop 2's slides all one broken picture: the same error
# comes again and again (a slide that fails is tried again at its next tick).
tour=$work/tour
cp -r "$top/examples/demo-tour" "$tour"
printf 'not a picture' >"$tour/Images/broken.jpg"
sed -i -e 's/^s02a\.jpg 00:04/broken.jpg 00:02/' -e 's/^s02b\.jpg 00:14/broken.jpg 00:03/' "$tour/config.txt"
grep -q '^broken.jpg 00:03' "$tour/config.txt" || fail "could not break stop 2's slides"
chmod -R a+rX "$work"

# json FILE KEY: a top-level value of the status file ("null" when null).
json() {
  python3 -c 'import json,sys; v=json.load(open(sys.argv[1])).get(sys.argv[2]); print("null" if v is None else v)' "$1" "$2"
}
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" 2>/dev/null; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.2
  done
}
status_is() { [ "$(json "$1" "$2")" = "$3" ]; }
# caption_bar_at PNG: the instructions window's caption bar (the skin's blue)
# is drawn at its place in the middle of the screen, above everything else.
caption_bar_at() {
  local rgb
  rgb=$(convert "$1" -crop 1x1+450+203 -depth 8 txt:- | tail -n 1 | sed -n 's/.*srgb(\([0-9,]*\)).*/\1/p')
  IFS=, read -r r g b <<<"$rgb"
  [ -n "$b" ] && [ "$b" -gt 180 ] && [ "$b" -gt $((r + 80)) ]
}

# ---------------------------------------------------------------- X11
# The 1024 x 768 screen's controls, as the layout places them.
EXIT_BUTTON="209 700"     # "Выход"; stop 1's spot lies here once the map is panned
MAP_BUTTON="814 602"      # "Показать карту"
ROW_1="500 594"           # the stop list's first row
ZOOM="240 520"            # the magnifier under the picture panel
NEXT="281 608"            # next stop
PAUSE="233 608"           # the square

x_run() {
  local wm=$1 display dpy_file xvfb player_pid status err
  dpy_file=$work/display-$wm
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dpy_file" 2>/dev/null &
  xvfb=$!; pids+=("$xvfb")
  wait_for 10 test -s "$dpy_file" || fail "[$wm] Xvfb did not start"
  display=:$(cat "$dpy_file")
  export DISPLAY=$display
  if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
  fi
  x() { xdotool "$@"; sleep 0.4; }
  shot() { import -window root "$shots/x-$wm-$1.png"; }
  alive() { kill -0 "$player_pid" 2>/dev/null; }
  start_player() { # OPTIONS...
    rm -f "$status"
    (cd "$tour" && SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb exec "$player" "$@" --metrics-file "$work/metrics.prom" --status-file "$status" "$tour") \
      2>"$err" &
    player_pid=$!; pids+=("$player_pid")
    wait_for 15 test -s "$status" || { cat "$err" >&2; fail "[$wm] no status file"; }
    sleep 2
  }
  # Most of the screen differs from before-map.png: the map covers it.
  map_shown() {
    local differ
    import -window root "$work/now-$wm.png"
    differ=$(compare -metric AE "$work/before-map-$wm.png" "$work/now-$wm.png" null: 2>&1 || true)
    awk -v n="${differ%% *}" 'BEGIN { exit !(n > 300000) }'
  }
  # The map, panned so that stop 1's spot (1180, 700) lies over "Выход". The
  # drag waits until the map is on screen: begun on the main window, which a
  # slow machine may still show, it would pan nothing.
  pan_spot_over_exit() {
    import -window root "$work/before-map-$wm.png"
    x mousemove $MAP_BUTTON click 1
    wait_for 5 map_shown || { shot no-map; fail "[$wm] \"Показать карту\" did not show the map"; }
    x mousemove 1000 400 mousedown 1
    x mousemove 600 402
    x mousemove 29 400
    x mouseup 1
  }
  status=$work/x-$wm-status.json
  err=$work/x-$wm-stderr.txt

  # Outside the kiosk "Выход" ends the program, so the rest of a double click
  # on the spot over it must not reach it.
  start_player
  pan_spot_over_exit
  x mousemove $EXIT_BUTTON click --repeat 2 --delay 80 1
  sleep 1.5
  alive || fail "[$wm] the double click on the spot over \"Выход\" ended the player"
  wait_for 3 status_is "$status" currentStop 1 || fail "[$wm] the spot did not start stop 1 ($(json "$status" currentStop))"
  status_is "$status" state playing || fail "[$wm] stop 1 is not playing"
  shot map-double-click
  ok "[$wm] a double click on a spot over \"Выход\" plays stop 1 and the player goes on"
  x mousemove $EXIT_BUTTON click 1
  wait_for 5 bash -c "! kill -0 $player_pid" || fail "[$wm] \"Выход\" did not end the player outside the kiosk"
  ok "[$wm] outside the kiosk \"Выход\" ends the player"

  start_player --kiosk --idle-timeout 6

  # A visitor with only a keyboard: Space starts the selected stop before
  # anything was clicked (without a window manager nobody else gives the
  # player the keyboard).
  x key space
  wait_for 3 status_is "$status" state playing || fail "[$wm] Space before any click did not start the tour"
  ok "[$wm] the keyboard works from the start"

  # The enlarged view, and the instructions window above it (F1).
  x mousemove $ROW_1 click --repeat 2 --delay 60 1
  x mousemove $ZOOM click 1
  x key F1
  sleep 1
  shot overlays
  caption_bar_at "$shots/x-$wm-overlays.png" || fail "[$wm] no instructions caption bar above the enlarged view"
  ok "[$wm] the instructions window with its caption bar above the enlarged view"
  x mousemove 693 203 click 1        # the instructions window's close button
  sleep 0.5
  shot closed-instructions
  ! caption_bar_at "$shots/x-$wm-closed-instructions.png" || fail "[$wm] the close button left the instructions open"
  x mousemove 512 384 click 1        # a click on the enlarged picture closes it

  # "Выход" without the staff keys, also through the rest of a double click
  # on the spot over it.
  x mousemove $EXIT_BUTTON click 1
  sleep 1
  alive || fail "[$wm] \"Выход\" ended the kiosk"
  x mousemove $PAUSE click 1
  wait_for 3 status_is "$status" state paused || fail "[$wm] stop 1 not paused ($(json "$status" state))"
  pan_spot_over_exit
  x mousemove $EXIT_BUTTON click --repeat 2 --delay 80 1
  sleep 1
  alive || fail "[$wm] \"Выход\" ended the kiosk"
  wait_for 3 status_is "$status" state playing || fail "[$wm] the spot did not play stop 1 afresh"
  ok "[$wm] \"Выход\" alone leaves the kiosk running"

  # Stop 2's broken slide tried again and again: one box, one log line (the
  # same failure of the same file is logged once in a start of the stop).
  x mousemove $NEXT click 1
  sleep 4.5
  local logged
  logged=$(grep -c 'stop 2 file Images\\broken.jpg: ' "$err" || true)
  [ "$logged" -eq 1 ] || fail "[$wm] the broken slide was logged $logged times"
  wait_for 3 status_is "$status" openErrorBoxes 1 || fail "[$wm] open error boxes: $(json "$status" openErrorBoxes)"
  shot error-box
  # One OK closes it; straight on to stop 3, before the slide's next try.
  xdotool key Return mousemove $NEXT click 1
  wait_for 3 status_is "$status" currentStop 3 || fail "[$wm] one OK left a box open (stop $(json "$status" currentStop))"
  wait_for 3 status_is "$status" openErrorBoxes 0 || fail "[$wm] a box is still open"
  ok "[$wm] the same error again and again was logged once and opened one box; one OK closed it"

  # Paused and left alone: the start-up state after the idle time.
  x mousemove $PAUSE click 1
  x mousemove 1000 10
  wait_for 3 status_is "$status" state paused || { shot not-paused; cat "$status"; fail "[$wm] not paused ($(json "$status" state))"; }
  wait_for 12 status_is "$status" state waiting || fail "[$wm] no reset after the idle time"
  status_is "$status" currentStop null || fail "[$wm] a stop is still current after the reset"
  sleep 0.5
  shot idle-reset
  ok "[$wm] back in the start-up state after the idle time"

  # Staff leave with Ctrl+Alt held.
  x mousemove $EXIT_BUTTON keydown ctrl+alt click 1 keyup ctrl+alt
  wait_for 5 bash -c "! kill -0 $player_pid" || fail "[$wm] Ctrl+Alt+\"Выход\" did not end the kiosk"
  ok "[$wm] Ctrl+Alt with \"Выход\" ends the kiosk"

  grep -q '^sonavia-player: [0-9T:+-]* stop 2 file Images\\broken.jpg: ' "$err" || fail "[$wm] log line format"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  unset DISPLAY
}

# ---------------------------------------------------------------- Wayland
wayland_run() {
  # weston's desktop shell does not run as root: as root the compositor and
  # the player run as an unprivileged user of their own; as a user, as that user.
  local as runtime log status player_pid
  if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd -r -M -s /usr/sbin/nologin "$user"
    as=(runuser -u "$user" --)
  else
    as=(env)
  fi
  runtime=$work/xdg-runtime
  mkdir -p "$runtime" && chown "$user" "$runtime" 2>/dev/null || true
  chmod 700 "$runtime"
  mkdir -p "$work/wayland-shots" && chown "$user" "$work/wayland-shots" 2>/dev/null || true
  log=$work/weston.log
  "${as[@]}" env XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman \
      --width=1024 --height=768 --shell=desktop-shell.so --socket=wayland-kiosk --idle-time=0 --debug \
      >"$log" 2>&1 &
  pids+=($!)
  wait_for 10 test -S "$runtime/wayland-kiosk" || { cat "$log" >&2; fail "[wayland] weston did not start"; }
  status=$work/wayland-status.json
  touch "$status" && chown "$user" "$status" 2>/dev/null || true
  rm -f "$status"
  chown "$user" "$work" 2>/dev/null || true
  # Made-up input: stop 1 (a large picture), the enlarged view, then F1 for
  # the instructions window above it.
  (cd "$tour" && "${as[@]}" env XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-kiosk QT_QPA_PLATFORM=wayland \
      SDL_AUDIODRIVER=dummy SONAVIA_SCRIPTED_INPUT="4000 dblclick ${ROW_1/ / }; 5500 click ${ZOOM/ / }; 6500 key F1" \
      "$player" --kiosk --status-file "$status" "$tour") >"$work/wayland-player.txt" 2>&1 &
  player_pid=$!; pids+=("$player_pid")
  wait_for 15 test -s "$status" || { cat "$work/wayland-player.txt" >&2; fail "[wayland] no status file"; }
  wayland_shot() {
    (cd "$work/wayland-shots" && "${as[@]}" env XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-kiosk \
        weston-screenshooter) >/dev/null 2>&1 || fail "[wayland] weston-screenshooter failed"
    local latest
    latest=$(ls -t "$work/wayland-shots"/wayland-screenshot-*.png | head -n 1)
    mv "$latest" "$shots/kiosk-wayland-$1.png"
  }
  sleep 2.5
  kill -0 "$player_pid" || fail "[wayland] the player ended"
  wayland_shot main
  wait_for 10 status_is "$status" currentStop 1 || fail "[wayland] the made-up double click did not start stop 1"
  sleep 3.5
  # The made-up F1 comes a second before this; on a busy machine the
  # instructions may need a little longer to be drawn.
  local tries=0
  while :; do
    wayland_shot overlays
    kill -0 "$player_pid" || fail "[wayland] the player ended"
    caption_bar_at "$shots/kiosk-wayland-overlays.png" && break
    tries=$((tries + 1))
    [ "$tries" -lt 5 ] || fail "[wayland] no instructions caption bar above the enlarged view"
    sleep 1
  done
  ok "[wayland] the player runs full screen with the enlarged view and the instructions inside it"
  # The pictures must differ: the overlays are drawn.
  local diff
  diff=$(compare -metric AE "$shots/kiosk-wayland-main.png" "$shots/kiosk-wayland-overlays.png" null: 2>&1 || true)
  [ "${diff%% *}" != 0 ] || fail "[wayland] nothing changed on the screen after the clicks"
}

echo "-- X11 with openbox"
x_run openbox
echo "-- X11 without a window manager"
x_run none
echo "-- Wayland (weston, headless)"
wayland_run
echo "Screenshots in $shots"
