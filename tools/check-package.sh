#!/usr/bin/env bash
# Builds the Debian package in build-deb and checks it: lintian, the files it
# holds and their places, the kiosk unit (systemd-analyze verify) and its
# system user (systemd-sysusers --dry-run), and the packaged player run from an
# unpacked copy, which must find its skin in share/sonavia/Skins.
# The package installed on a clean Debian 12 under a real systemd is checked
# by tools/kiosk/test-clean-machine.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SONAVIA_JOBS:-$(nproc)}
build=$top/build-deb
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
  usr/lib/tmpfiles.d/sonavia-kiosk.conf \
  usr/lib/sonavia-player/kiosk.conf usr/share/sonavia/kiosk-settings.conf \
  usr/libexec/sonavia-player/kiosk-session usr/libexec/sonavia-player/kiosk-client; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
[ ! -e "$root/usr/bin/Skins" ] || fail "the skin is still installed beside the program"
version=$(dpkg-deb -f "$deb" Version)
for page in sonavia-player sonavia-tourcheck; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -qF "\"Sonavia Player $version\"" ||
    fail "the manual page of $page does not name version $version"
done
# The museum's settings are made by postinst, never shipped: an upgrade must
# never stop at a conffile question on an unattended kiosk.
[ ! -s "$work/control/conffiles" ] || fail "the package ships conffiles: $(cat "$work/control/conffiles")"
[ -z "$(find "$root/etc" -type f 2>/dev/null)" ] || fail "the package ships files in /etc"
for script in kiosk-session kiosk-client; do
  [ -x "$root/usr/libexec/sonavia-player/$script" ] || fail "$script is not executable"
  sh -n "$root/usr/libexec/sonavia-player/$script" || fail "$script is no valid shell script"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in qt6-wayland libqt6widgets6 libsdl2-mixer-2.0-0 libmpg123-0 libjpeg62-turbo; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
for r in cage xwayland; do
  [[ $(dpkg-deb -f "$deb" Recommends) == *"$r"* ]] || fail "$r is not recommended"
done
if grep -Eq '^[^#]*(systemctl|deb-systemd-helper|deb-systemd-invoke).*[^-](enable|start)' \
  "$work/control/postinst"; then
  fail "postinst must not enable or start the kiosk unit"
fi
# The unit runs programs of this package by the paths it installs them to.
unit=$root/lib/systemd/system/sonavia-kiosk.service
for path in $(cat "$unit" "$root/usr/libexec/sonavia-player/kiosk-session" |
  grep -oE '/usr/(bin/sonavia-[a-z]+|libexec/sonavia-player/[a-z-]+|lib/sonavia-player/[a-z.]+)' | sort -u); do
  [ -e "$root$path" ] || fail "the unit names $path, which the package does not hold"
done

echo "-- systemd-analyze security"
score=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>/dev/null |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "exposure $score"
awk -v s="${score:-99}" 'BEGIN { exit !(s <= 4.5) }' || fail "the kiosk unit's exposure is ${score:-unknown}, above 4.5"

echo "-- systemd-analyze verify"
# The host provides cage and the units the kiosk unit orders itself after;
# the manual page named by Documentation= is looked up in the package.
# The session it starts is looked up in the package too.
verify=$work/verify/sonavia-kiosk.service
mkdir -p "$work/verify"
sed "s#^ExecStart=/#ExecStart=$root/#" "$unit" >"$verify"
MANPATH="$root/usr/share/man" systemd-analyze verify "$verify"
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

echo "-- package checks passed"
