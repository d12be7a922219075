#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build with
# warnings as errors, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzzer for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SONAVIA_JOBS:-$(nproc)}
fuzz_seconds=${SONAVIA_FUZZ_SECONDS:-45}
# The readers whose cost grows with the input also run on inputs up to 1 MB.
long_fuzzers=(catalogue rtf stop_text)
long_fuzz_seconds=${SONAVIA_LONG_FUZZ_SECONDS:-30}

bash "$top/tools/install-deps.sh" --test
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# LeakSanitizer passes over what the system's D-Bus library keeps to the end
# (tools/lsan.supp) and reports every other leak; the tests set it themselves.
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"

echo "== Desktop entry and AppStream metadata"
desktop-file-validate "$top/dist/org.sonavia.Player.desktop"
appstreamcli validate --no-net "$top/dist/org.sonavia.Player.metainfo.xml"

echo "== Formatting (.clang-format)"
(cd "$top" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)

echo "== Includes run downwards (tools/check-includes.py)"
python3 "$top/tools/check-includes.py" "$top"

echo "== Build and test"
cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONAVIA_WERROR=ON >/dev/null
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" --output-on-failure -j"$jobs"

echo "== Screen reader (AT-SPI) on the running player"
bash "$top/tools/atspi/test-screen-reader.sh" "$top/build-test"

echo "== Kiosk on real screens (weston; Xvfb with openbox and without; input through xdotool)"
timeout 600 bash "$top/tools/kiosk/test-real-screens.sh" "$top/build-test"

echo "== A sound server lost in the middle of a stop, and back (a private PulseAudio)"
timeout 180 bash "$top/tools/audio/test-lost-sound-server.sh" "$top/build-test"

echo "== Kiosk status file on a full and on an unwritable file system"
timeout 120 bash "$top/tools/kiosk/test-status-faults.sh" "$top/build-test"

echo "== A fleet of three kiosks in Prometheus (node exporters and a server on loopback)"
timeout 300 bash "$top/tools/fleet/test-fleet.sh" "$top/build-test"

echo "== Debian package (lintian, systemd-analyze verify and security, the unpacked player)"
SONAVIA_JOBS="$jobs" bash "$top/tools/check-package.sh"

echo "== The kiosk on a clean Debian 12 under a real systemd (systemd-nspawn)"
timeout 1200 bash "$top/tools/kiosk/test-clean-machine.sh" "$top"/build-deb/sonavia-player_*.deb

echo "== A rollout with Ansible to two kiosks in containers (a good tour taken, a broken one refused)"
timeout 900 bash "$top/tools/fleet/test-rollout.sh" "$top"/build-deb/sonavia-player_*.deb

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSONAVIA_SANITIZE=ON \
  -DSONAVIA_BENCH=OFF -DSONAVIA_WERROR=ON >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j"$jobs"

echo "== Fuzzers (${fuzz_seconds} s each)"
cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONAVIA_FUZZ=ON \
  -DSONAVIA_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs" --target sonavia
for src in "$top"/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  cmake --build "$top/build-fuzz" -j"$jobs" --target "fuzz-$name"
  work=$(mktemp -d)
  cp -r "$top/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "-- fuzz-$name"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
    "$top/build-fuzz/fuzz/fuzz-$name" "$work" -max_total_time="$fuzz_seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/" 2>&1 | tail -n 12
  rm -rf "$work"
done
for name in "${long_fuzzers[@]}"; do
  work=$(mktemp -d)
  cp -r "$top/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "-- fuzz-$name, inputs up to 1 MB"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
    "$top/build-fuzz/fuzz/fuzz-$name" "$work" -max_total_time="$long_fuzz_seconds" -max_len=1048576 \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/" 2>&1 | tail -n 12
  rm -rf "$work"
done
echo "All checks passed."
