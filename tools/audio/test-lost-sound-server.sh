#!/usr/bin/env bash
# The player through a sound server of its own that is killed in the middle of
# a stop and started again, as a kiosk's sound server may crash:
#   tools/audio/test-lost-sound-server.sh [BUILD_DIR]
# A private PulseAudio (a null sink, its own runtime folder and home) plays
# stop 1, a 12 s track, in kiosk mode. Four seconds in the server is killed
# with SIGKILL and five seconds later started again. The player must report
# the loss once (one log line, errorCount 1 in its status), keep the stop
# (the status still says stop 1, playing), open the new server by itself and
# play stop 1 to its end before stop 2 starts: later than 12 s after its start
# by the time the sound was away. Exits non-zero on the first failed check,
# within about a minute; the server and the player are ended by their process
# ids. Needs pulseaudio, pactl and python3 (tools/install-deps.sh --test).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build-test}" && pwd)
player=$build/sonavia-player
[ -x "$player" ] || { echo "no player at $player (build first)" >&2; exit 1; }
for tool in pulseaudio pactl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh --test)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sonavia-pulse-XXXXXX)
server=
program=
cleanup() {
  for p in $program $server; do kill "$p" 2>/dev/null || true; done
  for p in $program $server; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "-- player's log:" >&2
  cat "$work/player.log" >&2 || true
  exit 1
}
ok() { echo "ok - $*"; }
now() { date +%s.%N; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local end
  end=$(python3 -c 'import sys, time; print(time.time() + float(sys.argv[1]))' "$1")
  shift
  until "$@" 2>/dev/null; do
    python3 -c 'import sys, time; sys.exit(time.time() > float(sys.argv[1]))' "$end" || return 1
    sleep 0.1
  done
}
# status KEY: a value of the player's status file ("null" when null).
status() {
  python3 -c '
import json, sys
value = json.load(open(sys.argv[1]))
for key in sys.argv[2].split("."):
    value = value.get(key) if isinstance(value, dict) else None
print("null" if value is None else value)' "$work/status.json" "$1"
}
stop_is() { [ "$(status currentStop)" = "$1" ] && [ "$(status state)" = "$2" ]; }
lost_lines() { grep -c 'The audio device was lost' "$work/player.log" || true; }
reported() { [ "$(lost_lines)" -ge 1 ]; }
player_streams() { pactl list short sink-inputs | grep -q .; }

# The server and the player share a runtime folder and a home of their own;
# the client library must not start a server by itself.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_CLIENTCONFIG=$work/client.conf
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
start_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 -L module-null-sink -L module-native-protocol-unix \
    >>"$work/pulse.log" 2>&1 &
  server=$!
  wait_for 10 pactl info >/dev/null || fail "the sound server did not start"
}

# The demo tour with stop 1's track a 12 s tone (WAV content under its .mp3
# name, which the player tells by its content).
tour=$work/tour
cp -r "$top/examples/demo-tour" "$tour"
python3 - "$tour/FULL/01.mp3" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], 'wb') as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(44100)
    out.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 440 * i / 44100)))
                             for i in range(12 * 44100)))
PY
track_s=12

start_server
ok "a sound server of its own at $XDG_RUNTIME_DIR/pulse"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=pulseaudio SONAVIA_SCRIPTED_INPUT="1000 key Space" \
  "$player" --kiosk --metrics-file "$work/metrics.prom" --status-file "$work/status.json" "$tour" >"$work/player.log" 2>&1 &
program=$!
wait_for 20 stop_is 1 playing || fail "stop 1 did not start"
started=$(now)
wait_for 5 player_streams || fail "the player plays nothing through the server"
ok "stop 1 plays through the server"

sleep 4
kill -9 "$server"
wait "$server" 2>/dev/null || true
killed=$(now)
server=
wait_for 5 reported || fail "the loss of the sound server was not reported"
sleep 2
kill -0 "$program" 2>/dev/null || fail "the player ended when its sound server went"
stop_is 1 playing || fail "stop 1 is not held while the sound is away: $(status currentStop) $(status state)"
ok "the loss is reported and stop 1 waits for the sound"

sleep 3
start_server
back=$(now)
wait_for 10 player_streams || fail "the player did not open the new sound server"
reopened=$(now)
ok "the player plays through the new server"

wait_for 30 stop_is 2 playing || fail "stop 2 did not follow stop 1"
ended=$(now)
# The status is written at most once a second, at each end of the span.
python3 - "$started" "$killed" "$back" "$reopened" "$ended" "$track_s" <<'PY' || fail "stop 1 did not play to its end"
import sys
started, killed, back, reopened, ended, track = map(float, sys.argv[1:])
played = ended - started
shortest = track + (back - killed) - 1.5
longest = track + (reopened - killed) + 4
print(f"stop 1 took {played:.1f} s: a {track:.0f} s track, the sound away for {back - killed:.1f} s")
sys.exit(0 if shortest <= played <= longest else 1)
PY
ok "stop 1 played on from where its sound stopped, then stop 2 began"

[ "$(lost_lines)" = 1 ] || fail "the loss was reported $(lost_lines) times"
[ "$(status errorCount)" = 1 ] || fail "the status counts $(status errorCount) errors"
case "$(status lastError.message)" in
  *"audio device was lost"*) ;;
  *) fail "the status's last error is: $(status lastError.message)" ;;
esac
ok "one report: $(grep 'The audio device was lost' "$work/player.log")"
