#!/usr/bin/env bash
# A museum's fleet in miniature, watched as the museum watches it:
#   tools/fleet/test-fleet.sh [BUILD_DIR]
# Three players in kiosk mode, each on a copy of the demo tour under a virtual
# X server of its own, write their metrics into three folders; three real
# node exporters serve them (textfile collector alone); a real Prometheus,
# configured from the shipped example with these targets and the shipped
# rules with their waits ("for:") shortened, scrapes them every second.
# Visitors play stops through real input (xdotool); Prometheus's HTTP API
# must then give the fleet's totals of what was played and every kiosk's
# fresh heartbeat, and the alerts that must fire: the errors of a broken
# slide, and, after one player is stopped, "stopped reporting" for that
# kiosk alone. Everything listens on 127.0.0.1 only, and all it starts is
# ended at its end. About 40 seconds; at most 2 minutes.
# Needs prometheus, prometheus-node-exporter, xvfb and xdotool
# (tools/install-deps.sh --test).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build-test}" && pwd)
player=$build/sonavia-player
[ -x "$player" ] || { echo "no player at $player (build first)" >&2; exit 1; }
[ -d "$build/Skins" ] || { echo "no skins beside $player" >&2; exit 1; }
for tool in prometheus prometheus-node-exporter promtool Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh --test)" >&2; exit 1; }
done
# The whole test is bounded in time, whatever hangs.
if [ -z "${SONAVIA_FLEET_BOUNDED:-}" ]; then
  SONAVIA_FLEET_BOUNDED=1 exec timeout -k 10 120 bash "$0" "$@"
fi

work=$(mktemp -d /tmp/sonavia-fleet-XXXXXX)
pids=()
cleanup() {
  local status=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log; do
      [ -f "$log" ] || continue
      echo "--- $(basename "$log") (last lines)" >&2
      tail -n 15 "$log" >&2
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }
ok() { echo "ok - $*"; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" 2>/dev/null; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.3
  done
}
# json FILE KEY: a top-level value of a player's status file.
json() {
  python3 -c 'import json,sys; v=json.load(open(sys.argv[1])).get(sys.argv[2]); print("null" if v is None else v)' "$1" "$2"
}
status_is() { [ "$(json "$1" "$2")" = "$3" ]; }
# Ports free on the loopback address now, one per line.
free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
    print(s.getsockname()[1])
EOF
}

# ---------------------------------------------------------------- Prometheus's HTTP API
# query EXPR: "INSTANCE VALUE" per series of an instant query ("-" for none).
query() {
  python3 - "$prometheus_url" "$1" <<'EOF'
import json, sys, urllib.parse, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
url = sys.argv[1] + "/api/v1/query?" + urllib.parse.urlencode({"query": sys.argv[2]})
reply = json.load(opener.open(url, timeout=5))
if reply.get("status") != "success":
    sys.exit("query failed: %s" % reply)
for series in reply["data"]["result"]:
    print(series["metric"].get("instance", "-"), series["value"][1])
EOF
}
# value EXPR: the value of a query that gives one series; empty for none.
value() { query "$1" | awk 'NR == 1 { print $2 }'; }
value_is() { [ "$(value "$1")" = "$2" ]; }
# alerts: "ALERTNAME INSTANCE STATE" per alert Prometheus holds now.
alerts() {
  python3 - "$prometheus_url" <<'EOF'
import json, sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
reply = json.load(opener.open(sys.argv[1] + "/api/v1/alerts", timeout=5))
for alert in reply["data"]["alerts"]:
    labels = alert["labels"]
    print(labels["alertname"], labels.get("instance", "-"), alert["state"])
EOF
}
alert_is() { alerts | grep -qx "$1 $2 $3"; }

# ---------------------------------------------------------------- the kiosks
ports=($(free_ports 4))
prometheus_port=${ports[3]}
prometheus_url=http://127.0.0.1:$prometheus_port
kiosks=(1 2 3)
declare -A exporter_port instance status player_pid display
for k in "${kiosks[@]}"; do
  exporter_port[$k]=${ports[$((k - 1))]}
  instance[$k]=127.0.0.1:${exporter_port[$k]}
  cp -r "$top/examples/demo-tour" "$work/tour-$k"
  mkdir -p "$work/textfile-$k"
  status[$k]=$work/status-$k.json
done
# Kiosk 3's stop 1 shows a broken first slide (at 00:04): one picture error.
printf 'not a picture' >"$work/tour-3/Images/s01a.jpg"

# One X server after the other: servers started together may race for the
# same free display number, and the loser's player loses its display.
for k in "${kiosks[@]}"; do
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display-$k" 2>"$work/xvfb-$k.log" &
  pids+=($!)
  wait_for 10 test -s "$work/display-$k" || fail "Xvfb for kiosk $k did not start"
done
for k in "${kiosks[@]}"; do
  display[$k]=:$(cat "$work/display-$k")
  (cd "$work/tour-$k" && exec env -u NOTIFY_SOCKET DISPLAY="${display[$k]}" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
    "$player" --kiosk --metrics-file "$work/textfile-$k/sonavia-kiosk.prom" \
      --status-file "${status[$k]}" "$work/tour-$k") >"$work/player-$k.log" 2>&1 &
  player_pid[$k]=$!; pids+=($!)
  prometheus-node-exporter --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/textfile-$k" \
    --web.listen-address="${instance[$k]}" >"$work/node-exporter-$k.log" 2>&1 &
  pids+=($!)
done
for k in "${kiosks[@]}"; do
  wait_for 20 test -s "$work/textfile-$k/sonavia-kiosk.prom" || fail "kiosk $k wrote no metrics file"
done
ok "three players in kiosk mode write their metrics files"

# The shipped configuration and rules, made the test's: its targets, a
# scrape and an evaluation every second, every rule's wait 5 s.
mkdir -p "$work/prometheus"
targets=$(for k in "${kiosks[@]}"; do printf '          - %s\\n' "${instance[$k]}"; done)
awk -v targets="$targets" '
  /^ *- kiosk-[0-9]+\.museum\.example:9100$/ { if (!done) { printf "%s", targets; done = 1 }; next }
  { print }
' "$top/dist/prometheus/prometheus.example.yml" |
  sed -E 's/^( *)(scrape_interval|evaluation_interval): .*/\1\2: 1s/' >"$work/prometheus/prometheus.yml"
sed -E 's/^( *)for: .*/\1for: 5s/' "$top/dist/prometheus/sonavia-kiosk.rules.yml" \
  >"$work/prometheus/sonavia-kiosk.rules.yml"
for k in "${kiosks[@]}"; do
  grep -q -- "- ${instance[$k]}\$" "$work/prometheus/prometheus.yml" || fail "the test's targets are not in the configuration"
done
grep -qE '^ *- kiosk-[0-9]+\.museum\.example' "$work/prometheus/prometheus.yml" &&
  fail "the example's kiosks are left in the configuration"
[ "$(grep -c 'for: 5s' "$work/prometheus/sonavia-kiosk.rules.yml")" -ge 2 ] || fail "no rule's wait was shortened"
promtool check config "$work/prometheus/prometheus.yml" >"$work/promtool.log" 2>&1 ||
  { cat "$work/promtool.log" >&2; fail "the test's configuration does not pass promtool"; }

prometheus --config.file="$work/prometheus/prometheus.yml" --storage.tsdb.path="$work/prometheus/data" \
  --web.listen-address="127.0.0.1:$prometheus_port" --storage.tsdb.retention.time=1h \
  >"$work/prometheus.log" 2>&1 &
pids+=($!)
wait_for 30 value_is 'count(up{job="sonavia-kiosk"} == 1)' 3 || fail "Prometheus does not see three kiosks up"
wait_for 15 value_is 'count(sonavia_kiosk_heartbeat_timestamp_seconds)' 3 ||
  fail "Prometheus does not have the three players' heartbeats"
ok "Prometheus scrapes the three node exporters and finds each player's metrics"

# ---------------------------------------------------------------- visitors
# keys KIOSK KEY...: keys pressed on that kiosk's screen, a little apart.
keys() {
  local k=$1; shift
  local key
  for key in "$@"; do
    DISPLAY=${display[$k]} xdotool key "$key"
    sleep 0.4
  done
}
# touch KIOSK X Y: a press of a finger (the mouse) on that kiosk's screen.
touch() { DISPLAY=${display[$1]} xdotool mousemove "$2" "$3" click 1; sleep 0.4; }
# The stop list's first row on the 1024 x 768 screen, as the layout places it.
ROW_1="500 594"
# Kiosk 1: stop 1 chosen in the list and played with Enter, then the next
# two (3 started).
touch 1 $ROW_1
keys 1 Return
wait_for 5 status_is "${status[1]}" currentStop 1 || fail "Enter on kiosk 1's list did not play stop 1"
keys 1 Next Next
wait_for 5 status_is "${status[1]}" currentStop 3 || fail "Page Down on kiosk 1 did not reach stop 3"
# Kiosk 2: Space plays the selected stop 1; on to stop 5 (20 s), which
# plays to its end; stop 6 follows by itself (6 started, 1 to its end).
keys 2 space Next Next Next Next
wait_for 5 status_is "${status[2]}" currentStop 5 || fail "kiosk 2 is not at stop 5 ($(json "${status[2]}" currentStop))"
stop5_started=$SECONDS
# Kiosk 3: stop 1, the map and back; its broken slide's box, closed; then paused (1 started).
touch 3 $ROW_1
keys 3 Return
wait_for 5 status_is "${status[3]}" currentStop 1 || fail "Enter on kiosk 3's list did not play stop 1"
keys 3 m Escape
wait_for 10 status_is "${status[3]}" openErrorBoxes 1 || fail "kiosk 3's broken slide showed no error box"
keys 3 Return space
wait_for 5 status_is "${status[3]}" state paused || fail "kiosk 3 did not pause ($(json "${status[3]}" state))"
ok "visitors played stops on the three kiosks through the stop list and the keyboard"

wait_for 30 status_is "${status[2]}" currentStop 6 || fail "kiosk 2's stop 5 did not play to its end"
ok "kiosk 2's stop 5 played to its end after $((SECONDS - stop5_started)) s; stop 6 followed"

# ---------------------------------------------------------------- the fleet's figures
expect() { # WHAT EXPR VALUE
  wait_for 15 value_is "$2" "$3" || fail "$1: $2 is $(value "$2"), not $3"
  ok "$1: $2 = $3"
}
expect "stops started over the fleet" 'sum(sonavia_kiosk_stop_starts_total)' 10
expect "stops started on kiosk 2" "sum(sonavia_kiosk_stop_starts_total{instance=\"${instance[2]}\"})" 6
expect "stops played to their end" 'sum(sonavia_kiosk_stop_completions_total)' 1
expect "the one played to its end" "sonavia_kiosk_stop_completions_total{instance=\"${instance[2]}\",stop=\"5\"}" 1
expect "map openings" 'sum(sonavia_kiosk_map_opens_total)' 1
expect "picture errors" 'sum(sonavia_kiosk_errors_total{kind="picture"})' 1
expect "other errors" 'sum(sonavia_kiosk_errors_total{kind!="picture"})' 0
expect "kiosk 3 paused" "sonavia_kiosk_state{instance=\"${instance[3]}\",state=\"paused\"}" 1
expect "kiosk 2's current stop" "sonavia_kiosk_current_stop{instance=\"${instance[2]}\"}" 6
expect "the tour's title" "count(sonavia_kiosk_tour_info{title=\"Старый Верхнелугск\"})" 3

listened=$(value "sonavia_kiosk_stop_listened_seconds_total{instance=\"${instance[2]}\",stop=\"5\"}")
awk -v s="$listened" 'BEGIN { exit !(s >= 18 && s <= 24) }' || fail "stop 5 was listened to for $listened s, not its 20 s"
ok "stop 5's 20-second track counts $listened s of listening"

fresh=$(query 'time() - sonavia_kiosk_heartbeat_timestamp_seconds < 10')
[ "$(grep -c . <<<"$fresh")" -eq 3 ] || fail "not every kiosk's heartbeat is fresh: $(query 'time() - sonavia_kiosk_heartbeat_timestamp_seconds')"
ok "each kiosk's heartbeat is under 10 s old ($(awk '{ printf "%s ", $1 }' <<<"$fresh"))"

wait_for 15 alert_is SonaviaKioskErrorsRising "${instance[3]}" firing || fail "no errors alert for kiosk 3: $(alerts)"
ok "the errors alert fires for kiosk 3"
alerts | grep -q '^SonaviaKioskStoppedReporting ' && fail "a kiosk stopped reporting while all ran: $(alerts)"

# ---------------------------------------------------------------- one kiosk stops
# A planned stop (as systemctl stop does): the player takes its file away.
kill -TERM "${player_pid[1]}"
wait_for 10 bash -c "! kill -0 ${player_pid[1]}" || fail "kiosk 1's player did not end on SIGTERM"
[ ! -e "$work/textfile-1/sonavia-kiosk.prom" ] || fail "kiosk 1's player left its metrics file at its end"
stopped_at=$SECONDS
wait_for 30 alert_is SonaviaKioskStoppedReporting "${instance[1]}" firing ||
  fail "no \"stopped reporting\" alert for kiosk 1 within 30 s: $(alerts)"
ok "\"stopped reporting\" fires for the stopped kiosk $((SECONDS - stopped_at)) s after its player ended (rule's wait 5 s)"
if alerts | grep -E '^SonaviaKioskStoppedReporting ' | grep -vq " ${instance[1]} "; then
  fail "another kiosk is said to have stopped reporting: $(alerts)"
fi
value_is 'count(up{job="sonavia-kiosk"} == 1)' 3 || fail "a node exporter went down with the player"
ok "the other two kiosks report on"
echo "The fleet test passed."
