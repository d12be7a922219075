#!/usr/bin/env bash
# Builds the Debian package in build-deb and checks it: lintian, the files it
# holds and their places, the kiosk unit (systemd-analyze verify) and its
# system user (systemd-sysusers --dry-run), and the packaged player run from an
# unpacked copy, which must find its skin in share/sonavia/Skins.
#
# --install (as root, on a machine that may be changed): also installs the
# package with dpkg, checks the installed player, its user and that the kiosk
# unit stayed disabled, runs the unit's command as that user under cage's
# headless backend until the player writes its status, and purges the package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SONAVIA_JOBS:-$(nproc)}
build=$top/build-deb
install=no
[ "${1:-}" = --install ] && install=yes
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

fail() {
  echo "check-package: $*" >&2
  exit 1
}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSONAVIA_TESTS=OFF -DSONAVIA_BENCH=OFF -DSONAVIA_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"
rm -f "$build"/sonavia-player_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/sonavia-player_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no package"
echo "-- $(basename "$deb")"

echo "-- lintian"
lintian --fail-on error,warning --display-info "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

echo "-- files and fields"
for f in usr/bin/sonavia-player usr/bin/sonavia-tourcheck \
  usr/share/sonavia/Skins/BluePlastic/skin.qss \
  usr/share/applications/org.sonavia.Player.desktop \
  usr/share/metainfo/org.sonavia.Player.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.sonavia.Player.svg \
  usr/share/man/man1/sonavia-player.1.gz usr/share/man/man1/sonavia-tourcheck.1.gz \
  usr/share/doc/sonavia-player/copyright usr/share/doc/sonavia-player/changelog.gz \
  lib/systemd/system/sonavia-kiosk.service usr/lib/sysusers.d/sonavia-kiosk.conf \
  etc/default/sonavia-kiosk; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
[ ! -e "$root/usr/bin/Skins" ] || fail "the skin is still installed beside the program"
version=$(dpkg-deb -f "$deb" Version)
for page in sonavia-player sonavia-tourcheck; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -qF "\"Sonavia Player $version\"" ||
    fail "the manual page of $page does not name version $version"
done
grep -qx /etc/default/sonavia-kiosk "$work/control/conffiles" || fail "/etc/default/sonavia-kiosk is no conffile"
depends=$(dpkg-deb -f "$deb" Depends)
for d in qt6-wayland libqt6widgets6 libsdl2-mixer-2.0-0 libmpg123-0 libjpeg62-turbo; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *cage* ]] || fail "cage is not recommended"
if grep -Eq '^[^#]*(systemctl|deb-systemd-helper|deb-systemd-invoke).*[^-](enable|start)' \
  "$work/control/postinst"; then
  fail "postinst must not enable or start the kiosk unit"
fi
# The unit runs programs of this package by the paths it installs them to.
unit=$root/lib/systemd/system/sonavia-kiosk.service
for path in $(grep -oE '/usr/bin/sonavia-[a-z]+|/etc/default/sonavia-kiosk' "$unit" | sort -u); do
  [ -e "$root$path" ] || fail "the unit names $path, which the package does not hold"
done

echo "-- systemd-analyze verify"
# The host provides cage and the units the kiosk unit orders itself after;
# the manual page named by Documentation= is looked up in the package.
MANPATH="$root/usr/share/man" systemd-analyze verify "$unit"
sysusers=$(systemd-sysusers --dry-run "$root/usr/lib/sysusers.d/sonavia-kiosk.conf" 2>&1) ||
  fail "systemd-sysusers refuses the kiosk user: $sysusers"

# Starts a player on the demo tour for a few seconds and prints the sheet its
# skin was read from.
skin_sheet() {
  (cd "$top/examples/demo-tour" &&
    QT_LOGGING_RULES='sonavia.skin.debug=true' timeout 10 "$1" 2>&1 || true) |
    sed -n 's/.*skin sheet read from "\(.*\)".*/\1/p' | head -n 1
}

echo "-- the unpacked player"
timeout 20 "$root/usr/bin/sonavia-player" --version || fail "the unpacked player gave no version"
sheet=$(skin_sheet "$root/usr/bin/sonavia-player")
[ "$sheet" = "$root/usr/share/sonavia/Skins/BluePlastic/skin.qss" ] ||
  fail "the unpacked player read its skin from '$sheet'"

"$root/usr/bin/sonavia-tourcheck" "$top/examples/demo-tour" >/dev/null ||
  fail "the unpacked tour checker does not pass the demo tour"

if [ "$install" = yes ]; then
  echo "-- installed with dpkg"
  [ "$(id -u)" -eq 0 ] || fail "--install needs root"
  dpkg -i "$deb"
  trap 'dpkg --purge sonavia-player >/dev/null || true; rm -rf "$work"' EXIT
  [ "$(command -v sonavia-player)" = /usr/bin/sonavia-player ] || fail "sonavia-player is not /usr/bin's"
  timeout 20 sonavia-player --version || fail "the installed player gave no version"
  sheet=$(skin_sheet /usr/bin/sonavia-player)
  [ "$sheet" = /usr/share/sonavia/Skins/BluePlastic/skin.qss ] || fail "the installed player read '$sheet'"
  man -w sonavia-player sonavia-tourcheck
  for g in video input render audio; do
    id -nG sonavia-kiosk | grep -qw "$g" || fail "sonavia-kiosk is not in group $g"
  done
  if find /etc/systemd/system -name sonavia-kiosk.service 2>/dev/null | grep -q .; then
    fail "the kiosk unit was enabled"
  fi

  echo "-- the unit's command as sonavia-kiosk, under cage's headless backend"
  # Without systemd as PID 1 and a seat this stands in for the session: the
  # unit's own ExecStart and Environment with its settings file, a copy of the
  # demo tour as SONAVIA_TOUR, and the runtime folder the unit would make.
  # The player in kiosk mode must write its status there.
  unit=/lib/systemd/system/sonavia-kiosk.service
  kiosk=$work/kiosk
  mkdir -p "$kiosk/run" "$kiosk/xdg" "$kiosk/home"
  cp -r "$top/examples/demo-tour" "$kiosk/tour"
  chmod -R a+rX "$work"
  chown sonavia-kiosk: "$kiosk/run" "$kiosk/xdg" "$kiosk/home"
  chmod 700 "$kiosk/xdg"
  command=$(sed -n 's/^ExecStart=//p' "$unit")
  environment=$(sed -n 's/^Environment=//p' "$unit")
  (
    set -a
    . /etc/default/sonavia-kiosk
    SONAVIA_TOUR=$kiosk/tour
    eval "set -- $command"
    # shellcheck disable=SC2086 # the unit's Environment= holds several words
    exec runuser -u sonavia-kiosk -- env -i PATH=/usr/bin:/bin HOME="$kiosk/home" \
      XDG_RUNTIME_DIR="$kiosk/xdg" RUNTIME_DIRECTORY="$kiosk/run" $environment \
      WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 timeout 20 "$@"
  ) >"$kiosk/log" 2>&1 &
  session=$!
  for _ in $(seq 40); do
    grep -q '"state"' "$kiosk/run/status.json" 2>/dev/null && break
    sleep 0.5
  done
  grep -q '"state": "waiting"' "$kiosk/run/status.json" 2>/dev/null ||
    fail "no kiosk status under cage: $(cat "$kiosk/log")"
  kill "$session" 2>/dev/null || true
  wait "$session" || true
  dpkg -r sonavia-player
  [ ! -e /usr/bin/sonavia-player ] || fail "dpkg -r left /usr/bin/sonavia-player"
  dpkg --purge sonavia-player
  trap 'rm -rf "$work"' EXIT
  [ ! -e /etc/default/sonavia-kiosk ] || fail "the purge left /etc/default/sonavia-kiosk"
fi
echo "-- package checks passed"
