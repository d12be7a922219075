#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the player need.
# Only what is missing is installed; as a user the installation goes through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libsdl2-mixer-dev libmpg123-dev libfontconfig-dev
  libgtest-dev libbenchmark-dev libsystemd-dev
  fonts-dejavu-core fonts-liberation2
)
if [ "${1:-}" = "--screenshot" ]; then
  # tools/screenshot.sh runs the player under a virtual X server.
  packages+=(xvfb xauth imagemagick xdotool)
  # tools/tourcheck-screenshot.sh opens the checker's report page in a headless browser.
  packages+=(chromium)
fi
if [ "${1:-}" = "--fixtures" ]; then
  # tools/make-*-fixtures.sh rebuild the committed test files.
  packages+=(sox lame opus-tools espeak-ng imagemagick libimage-exiftool-perl)
fi
if [ "${1:-}" = "--test" ]; then
  # The sanitizer and fuzzer builds use clang and its runtime libraries.
  packages+=(clang libclang-rt-14-dev clang-format git desktop-file-utils appstream)
  # The Debian package is built with CPack and dpkg-shlibdeps and checked with
  # lintian; systemd-analyze verifies the kiosk unit, which runs cage and
  # names its manual page.
  packages+=(dpkg-dev file lintian systemd man-db cage qt6-wayland)
  # A screen reader's view of the running player: AT-SPI over a private D-Bus
  # session under a virtual X server.
  packages+=(xvfb dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 libglib2.0-bin)
  # The kiosk on real display servers: headless weston, Xvfb with and without
  # openbox, real input through xdotool, screenshots and their comparison.
  packages+=(weston xvfb openbox xdotool imagemagick python3 passwd util-linux)
  # The kiosk as a museum installs it: a clean Debian 12 root booted under a
  # real systemd in a container.
  packages+=(debootstrap systemd-container)
  # A sound server of the test's own, killed and started again under the
  # playing player (tools/audio/test-lost-sound-server.sh).
  packages+=(pulseaudio pulseaudio-utils)
  # The metrics checked by promtool, and a fleet of kiosks served by node
  # exporter and scraped by a real Prometheus (tools/fleet/test-fleet.sh).
  packages+=(prometheus prometheus-node-exporter)
  packages+=(ansible rsync openssh-client) # the Ansible rollout to two kiosk containers, one over ssh (tools/fleet/test-rollout.sh)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run() { "$@"; }
else
  run() { sudo "$@"; }
fi
echo "Installing: ${missing[*]}"
run apt-get update -q
run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
# The monitoring servers are started by the tests that need them, on loopback
# addresses only; a machine under systemd starts their services at install,
# listening on every address, so those are stopped and left disabled.
if [ -d /run/systemd/system ]; then
  for service in prometheus prometheus-node-exporter; do
    if [[ " ${missing[*]} " == *" $service "* ]]; then
      run systemctl disable --now "$service" >/dev/null 2>&1 || true
    fi
  done
fi
