#!/usr/bin/env bash
# The kiosk's status file against the faults of a real file system:
#   tools/kiosk/test-status-faults.sh [BUILD_DIR]
# - its folder on a full file system (a 64 KiB tmpfs filled up, in a mount
#   namespace of this test's own): status.json stays the last good file, the
#   failure is reported once with its real cause, and the status is written
#   again once there is room;
# - a folder the kiosk's user cannot write: the reason given is the
#   permission, not a missing file.
# Needs root (for the tmpfs and to run the player as another user).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build-test}" && pwd)
player=$build/sonavia-player
[ -x "$player" ] || { echo "no player at $player (build first)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "test-status-faults: needs root" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

work=$(mktemp -d /tmp/sonavia-status-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo-tour" "$work/tour"
chmod -R a+rX "$work"

ok() { echo "ok - $*"; }

# The full file system, inside a private mount namespace so that nothing
# outside sees the tmpfs.
unshare --mount --propagation private bash -euo pipefail -s "$player" "$work" <<'EOF'
player=$1
work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
valid() { python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$1" 2>/dev/null; }
heartbeat() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["heartbeat"])' "$1"; }
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@" 2>/dev/null; do [ "$SECONDS" -lt "$end" ] || return 1; sleep 0.2; done
}
status=$work/full
mkdir -p "$status"
mount -t tmpfs -o size=64k tmpfs "$status"
"$player" --kiosk --metrics-file "$work/metrics.prom" --status-file "$status/status.json" "$work/tour" 2>"$work/full.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; umount "$status" 2>/dev/null || true' EXIT
wait_for 30 valid "$status/status.json" || fail "no status file: $(cat "$work/full.log")"
dd if=/dev/zero of="$status/fill" bs=4k 2>/dev/null || true
before=$(heartbeat "$status/status.json")
# Two heartbeats' time: at least one write fails, and is told once.
sleep 11
valid "$status/status.json" || fail "status.json is not whole on a full file system ($(stat -c %s "$status/status.json") bytes)"
[ "$(heartbeat "$status/status.json")" = "$before" ] || fail "a write succeeded on a full file system"
reports=$(grep -c 'cannot write the status file' "$work/full.log" || true)
[ "$reports" -eq 1 ] || fail "the failure was reported $reports times: $(cat "$work/full.log")"
grep 'cannot write the status file' "$work/full.log" | grep -q 'No space left on device' ||
  fail "the report does not give the cause: $(grep 'cannot write' "$work/full.log")"
echo "ok - a full file system keeps the last good status.json: $(grep 'cannot write' "$work/full.log" | sed 's/^sonavia-player: //')"
rm -f "$status/fill"
wait_for 10 sh -c "[ \"\$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[\"heartbeat\"])' '$status/status.json')\" != '$before' ]" ||
  fail "status.json was not written again after room was made"
grep -q 'is written again' "$work/full.log" || fail "no word that the status is written again"
[ -z "$(ls "$status" | grep -v '^status.json$')" ] || fail "left behind: $(ls "$status")"
echo "ok - with room again the status is written again, and no temporary file is left"
EOF

# A status folder the kiosk's user cannot write.
mkdir -p "$work/closed"
chmod 755 "$work/closed"
runuser -u nobody -- env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy HOME="$work" XDG_RUNTIME_DIR= \
  timeout 5 "$player" --kiosk --status-file "$work/closed/status.json" "$work/tour" 2>"$work/closed.log" || true
line=$(grep 'cannot write the status file' "$work/closed.log" || true)
[ "$(echo "$line" | grep -c .)" -eq 1 ] || { echo "FAILED: expected one report: $(cat "$work/closed.log")" >&2; exit 1; }
echo "$line" | grep -q 'Permission denied' || { echo "FAILED: the reason is not the permission: $line" >&2; exit 1; }
ok "an unwritable status folder is reported as such: ${line#sonavia-player: }"
