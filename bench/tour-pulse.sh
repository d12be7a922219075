#!/bin/sh
# Plays bench-tour through a PulseAudio server of its own into a null sink and
# records the sink's monitor, so that the slides' paints are measured against
# the sound as the server played it (marker tones at the slide times).
#
# Usage: bench/tour-pulse.sh BENCH_TOUR [bench-tour options...]
# Runs under X (e.g. xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session
# bench/tour-pulse.sh build/bench/bench-tour). Prints a line saying why when
# no server can be started, and then runs nothing.
set -u
bench=${1:?usage: tour-pulse.sh BENCH_TOUR [options...]}
shift

if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v parec >/dev/null 2>&1; then
    echo "sound server: not measured: pulseaudio and parec are not installed (Debian: pulseaudio, pulseaudio-utils)"
    exit 0
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
log="$runtime/pulseaudio.log"
# A server of this run only: its own runtime folder, no configuration files,
# a null sink and the local socket; it never exits while idle.
HOME="$runtime" XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse" \
    pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n --use-pid-file=no \
    --disallow-exit --load="module-null-sink sink_name=bench" \
    --load="module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
    --log-target=file:"$log" &
server=$!

export PULSE_SERVER="unix:$runtime/native"
ready=0
for _ in $(seq 1 50); do
    if pactl info >/dev/null 2>&1; then
        ready=1
        break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [ "$ready" != 1 ]; then
    echo "sound server: not measured: pulseaudio did not start here ($(tail -n 1 "$log" 2>/dev/null))"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$runtime"
    exit 0
fi

status=0
PULSE_SINK=bench SDL_AUDIODRIVER=pulseaudio "$bench" "$@" --record bench.monitor || status=$?
kill "$server"
wait "$server" 2>/dev/null
rm -rf "$runtime"
exit "$status"
