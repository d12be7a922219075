#!/usr/bin/env bash
# The kiosk as a museum installs it, on a clean Debian 12 under a real systemd:
#   tools/kiosk/test-clean-machine.sh [DEB]
# A Debian 12 minbase root (debootstrap from the mirror this machine's apt
# sources name, kept in a cache folder so that later runs skip the download)
# is copied and booted with systemd-nspawn. Inside, the package is installed
# with "apt-get install ./….deb" and nothing else, the demo tour is put in
# place as the README says, the unit is enabled, and each check below is made
# from outside, by its name:
#   start, kill -9, watchdog, planned stop, start-up error in the status,
#   crash loop back-off, tour checker as the kiosk's user, tour update,
#   upgrade with local settings, settings carried over from /etc/default,
#   security score, purge.
# The container has no DRM device and no virtual terminal, so this test alone
# adds a drop-in that puts cage on its headless backend with a runtime folder,
# and binds a pseudo-terminal as /dev/tty1; the package stays as shipped.
# Without DEB the package is built first (tools/check-package.sh's build).
# Where no container can be booted, it says so in one line and fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tools/kiosk/container-lib.sh
. "$top/tools/kiosk/container-lib.sh"
deb=${1:-}

say() { ct_say "$@"; }
die() { ct_die "$@"; }

# Root, the tools, and the clean root made once (see container-lib.sh).
ct_setup clean-machine
trap ct_cleanup EXIT
if [ -z "$deb" ]; then
  SONAVIA_JOBS=${SONAVIA_JOBS:-$(nproc)} bash "$top/tools/check-package.sh" >/dev/null
  debs=("$top"/build-deb/sonavia-player_*.deb)
  deb=${debs[0]}
fi
[ -f "$deb" ] || die "no package at $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
version=$(dpkg-deb -f "$deb" Version)

started=$SECONDS
work=$CT_WORK
failures=()

# --- A fresh copy, booted ------------------------------------------------
ct_boot kiosk-test
root=$(ct_root kiosk-test)

# inside COMMAND...: runs COMMAND inside the container as root.
inside() { ct_inside kiosk-test "$@"; }
say "booted systemd $(inside systemctl --version | head -n 1 | cut -d' ' -f2) in $((SECONDS - started)) s"

# --- Checks --------------------------------------------------------------
ok() { echo "ok - $*"; }
not_ok() {
  echo "not ok - $*"
  failures+=("$1")
}
# check NAME COMMAND...: runs a check function; its failure is recorded and
# the next check goes on.
check() {
  local name=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    ok "$name${out:+: $out}"
  else
    not_ok "$name" "${out:-failed}"
    echo "$out" | sed 's/^/    /'
  fi
}
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local end
  end=$(($(date +%s%N) / 1000000 + $1 * 1000))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $(($(date +%s%N) / 1000000)) -lt "$end" ] || return 1
    sleep 0.2
  done
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds_since() { awk -v a="$1" -v b="$(now_ms)" 'BEGIN { printf "%.1f", (b - a) / 1000 }'; }
player_pid() { inside pgrep -u sonavia-kiosk -x sonavia-player | head -n 1; }
status_value() {
  inside cat /run/sonavia-kiosk/status.json 2>/dev/null |
    python3 -c 'import json,sys; v=json.load(sys.stdin)
for k in sys.argv[1].split("."): v = v.get(k) if isinstance(v, dict) else None
print("null" if v is None else v)' "$1"
}
status_is() { [ "$(status_value "$1")" = "$2" ]; }
journal_since() { inside journalctl -q -o cat -u sonavia-kiosk --since "@$1" --no-pager; }
journal_has() { journal_since "$1" | grep -q -- "$2"; }
new_player() { local p; p=$(player_pid) && [ -n "$p" ] && [ "$p" != "$1" ]; }

say "installing $(basename "$deb")"
cp "$deb" "$root/root/"
inside sh -c 'apt-get update -q >/dev/null' || die "apt-get update failed inside the container"
if ! inside sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/$(basename "$deb") </dev/null" \
  >"$work/install.log" 2>&1; then
  tail -n 20 "$work/install.log"
  die "apt-get install of the package failed"
fi
say "$(grep -Eo '[0-9]+ newly installed' "$work/install.log" | head -n 1) packages"

# The tour as the README puts it in place: a folder of its own, and the tour
# path a link to it.
mkdir -p "$root/srv/sonavia/tours"
cp -r "$top/examples/demo-tour" "$root/srv/sonavia/tours/demo"
chmod -R a+rX "$root/srv/sonavia"
inside ln -sfn /srv/sonavia/tours/demo /srv/sonavia/tour

# What this container lacks, for the test only: cage's headless backend and
# the runtime folder that logind would make in /run/user (container-lib.sh).
ct_kiosk_test_dropin kiosk-test
uid=$(inside id -u sonavia-kiosk)

t0=$(now_ms)
inside systemctl enable --now sonavia-kiosk >/dev/null 2>&1 || true

check_start() {
  wait_for 30 status_is state waiting || {
    inside systemctl status --no-pager sonavia-kiosk | tail -n 20
    return 1
  }
  echo "status.json says waiting $(seconds_since "$t0") s after enable --now; unit $(inside systemctl is-active sonavia-kiosk)"
  # The compositor's socket is in logind's runtime folder.
  inside sh -c "ls /run/user/$uid | grep -q '^wayland-[0-9]*\$'" || {
    echo "no Wayland socket in /run/user/$uid"
    return 1
  }
  # Staff can switch to a console: cage runs with -s.
  inside pgrep -a -x cage | grep -q -- ' -s ' || {
    echo "cage runs without -s: $(inside pgrep -a -x cage)"
    return 1
  }
}
check "the player runs and status.json reads waiting within 30 s" check_start

check_heartbeat() {
  local a b
  a=$(status_value heartbeat)
  sleep 6
  b=$(status_value heartbeat)
  [ "$a" != null ] && [ "$a" != "$b" ] || {
    echo "heartbeat '$a' then '$b'"
    return 1
  }
  echo "$a, then $b"
}
check "the status's heartbeat is rewritten at least every 5 s" check_heartbeat

check_kill9() {
  local old since t
  old=$(player_pid)
  [ -n "$old" ] || return 1
  since=$(date +%s)
  t=$(now_ms)
  inside kill -9 "$old"
  wait_for 5 new_player "$old" || {
    echo "no new player within 5 s"
    return 1
  }
  echo "new player in $(seconds_since "$t") s"
  wait_for 5 journal_has "$since" 'killed by signal 9' || {
    journal_since "$since" | tail -n 15
    return 1
  }
  journal_since "$since" | grep -m 1 'killed by signal 9'
}
check "kill -9 of the player: a new player within 5 s, and the journal names the signal" check_kill9

check_watchdog() {
  local old since t limit
  wait_for 30 status_is state waiting || true
  old=$(player_pid)
  [ -n "$old" ] || return 1
  limit=$(inside systemctl show -p WatchdogUSec --value sonavia-kiosk)
  since=$(date +%s)
  t=$(now_ms)
  inside kill -STOP "$old"
  wait_for 60 new_player "$old" || {
    echo "the stopped player was not replaced within 60 s"
    journal_since "$since" | tail -n 15
    return 1
  }
  journal_since "$since" | grep -q -i 'watchdog timeout' || {
    journal_since "$since" | tail -n 15
    return 1
  }
  echo "a new player $(seconds_since "$t") s after SIGSTOP (WatchdogSec $limit)"
}
check "SIGSTOP of the player: killed and started again by the watchdog" check_watchdog

check_stop() {
  wait_for 30 status_is state waiting || true
  inside systemctl stop sonavia-kiosk
  local s
  s=$(inside systemctl is-active sonavia-kiosk || true)
  [ "$s" = inactive ] || {
    echo "after systemctl stop the unit is $s"
    inside systemctl status --no-pager sonavia-kiosk | tail -n 15
    return 1
  }
  echo "inactive, result $(inside systemctl show -p Result --value sonavia-kiosk)"
}
check "systemctl stop: the unit ends inactive, not failed" check_stop

check_startup_error() {
  mkdir -p "$root/srv/sonavia/tours/cut-cover"
  cp -r "$top/examples/demo-tour/." "$root/srv/sonavia/tours/cut-cover/"
  truncate -s 2000 "$root/srv/sonavia/tours/cut-cover/Images/oblozhka.jpg"
  chmod -R a+rX "$root/srv/sonavia"
  inside ln -sfn /srv/sonavia/tours/cut-cover /srv/sonavia/tour
  inside rm -f /run/sonavia-kiosk/status.json
  inside systemctl start sonavia-kiosk
  wait_for 30 status_is lastError.file 'Images\oblozhka.jpg' || {
    echo "status: $(inside cat /run/sonavia-kiosk/status.json 2>&1)"
    return 1
  }
  echo "errorCount $(status_value errorCount): $(status_value lastError.message)"
  inside systemctl stop sonavia-kiosk
  inside ln -sfn /srv/sonavia/tours/demo /srv/sonavia/tour
}
check "a tour with a truncated cover: status.json is written and names the error" check_startup_error

check_crash_loop() {
  local since lines starts rate
  inside sh -c 'echo "SONAVIA_OPTIONS=\"--no-such-option\"" >>/etc/sonavia/kiosk.conf'
  since=$(date +%s)
  inside systemctl start --no-block sonavia-kiosk
  sleep 75
  lines=$(inside journalctl -q --since "@$since" --until "@$((since + 75))" --no-pager | wc -l)
  starts=$(journal_since "$since" | grep -c 'ended with exit status 2' || true)
  sessions=$(journal_since "$since" | grep -c 'session opened for user sonavia-kiosk' || true)
  inside systemctl stop sonavia-kiosk
  inside sed -i '/--no-such-option/d' /etc/sonavia/kiosk.conf
  rate=$((lines * 60 / 75))
  echo "$starts starts and $sessions login sessions in 75 s, $lines journal lines (all units): $rate a minute; waits: $(journal_since "$since" | grep -o 'starting it in [0-9]* s' | grep -o '[0-9]*' | tr '\n' ' ')"
  [ "$starts" -ge 2 ] && [ "$rate" -lt 100 ] && [ "$sessions" -le $((starts + 1)) ]
}
check "a player that exits at once: the restarts back off, under 100 journal lines a minute" check_crash_loop

check_tourcheck_user() {
  local out rc=0
  mkdir -p "$root/srv/sonavia/tours/root-only"
  cp -r "$top/examples/demo-tour/." "$root/srv/sonavia/tours/root-only/"
  chmod -R a+rX "$root/srv/sonavia"
  chmod 600 "$root/srv/sonavia/tours/root-only/FULL/02.mp3"
  out=$(inside sonavia-tourcheck /srv/sonavia/tours/root-only 2>&1) || rc=$?
  [ "$rc" -ne 0 ] && echo "$out" | grep -q '02.mp3' || {
    echo "exit $rc: $out"
    return 1
  }
  echo "exit $rc; $(echo "$out" | grep -m 1 '02.mp3')"
}
check_no_xwayland() {
  local since
  inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -q xwayland </dev/null' >/dev/null 2>&1 || return 1
  since=$(date +%s)
  inside systemctl start --no-block sonavia-kiosk
  wait_for 50 journal_has "$since" 'without starting the player\|has not started the player' || {
    echo "cage without Xwayland neither ended nor was ended within 50 s"
    journal_since "$since" | tail -n 10
    inside systemctl stop sonavia-kiosk
    return 1
  }
  wait_for 20 journal_has "$since" 'Scheduled restart job' || return 1
  echo "$(journal_since "$since" | grep -m 1 -o 'sonavia-kiosk: the compositor.*')"
  inside systemctl stop sonavia-kiosk
  inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q xwayland </dev/null' >/dev/null 2>&1
}
check "a compositor that cannot start the player ends, and the unit starts it again" check_no_xwayland

check "sonavia-tourcheck run as root checks as the kiosk's user" check_tourcheck_user

check_tour_update() {
  # The README's update: a new folder, checked, then the link switched in one step.
  local new=/srv/sonavia/tours/update-1
  mkdir -p "$root/$new" && cp -r "$top/examples/demo-tour/." "$root/$new/"
  chmod -R a+rX "$root/srv/sonavia"
  inside sonavia-tourcheck "$new" >/dev/null || return 1
  inside ln -sfn "$new" /srv/sonavia/tour.next
  inside mv -T /srv/sonavia/tour.next /srv/sonavia/tour
  [ "$(inside readlink /srv/sonavia/tour)" = "$new" ] || return 1
  echo "/srv/sonavia/tour -> $(inside readlink /srv/sonavia/tour)"
}
check "a tour update switches the link in one step" check_tour_update

check_upgrade() {
  local old since t next=$version+1 out
  inside sh -c 'echo "SONAVIA_OPTIONS=\"--idle-timeout 240\"" >>/etc/sonavia/kiosk.conf'
  inside sh -c 'echo "SONAVIA_CAGE_OPTIONS=\"-r\"" >>/etc/sonavia/kiosk.conf'
  inside systemctl start sonavia-kiosk
  wait_for 30 status_is state waiting || return 1
  old=$(player_pid)
  # A kiosk that has been up a while, as one is when it is upgraded (a player
  # that ends within 10 s of its start counts as a quick failure).
  sleep 10
  # The next version: the same package under a higher version number.
  rm -rf "$work/next" && dpkg-deb -R "$deb" "$work/next"
  sed -i "s/^Version: .*/Version: $next/" "$work/next/DEBIAN/control"
  dpkg-deb -b "$work/next" "$root/root/next.deb" >/dev/null
  since=$(date +%s)
  t=$(now_ms)
  out=$(inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/next.deb </dev/null' 2>&1) || {
    echo "$out" | tail -n 10
    return 1
  }
  ! echo "$out" | grep -qi conffile || {
    echo "$out" | grep -i conffile
    return 1
  }
  local installed
  installed=$(now_ms)
  inside grep -q -- '--idle-timeout 240' /etc/sonavia/kiosk.conf || {
    echo "the local setting was lost"
    return 1
  }
  wait_for 10 new_player "$old" || {
    echo "the old player $old still runs 10 s after the upgrade: $(inside readlink "/proc/$old/exe")"
    journal_since "$since" | tail -n 10
    return 1
  }
  local p
  p=$(player_pid)
  inside readlink "/proc/$p/exe" | grep -qv deleted || return 1
  inside sh -c "tr '\\0' ' ' </proc/$p/cmdline" | grep -q -- '--idle-timeout 240' || return 1
  journal_since "$since" | grep -q 'was replaced' || return 1
  # The old player ended by itself, not by the unit's stop time-out.
  ! journal_since "$since" | grep -q 'timed out' || {
    journal_since "$since" | grep 'timed out'
    return 1
  }
  inside pgrep -a -x cage | grep -q -- ' -s -r -- ' || {
    echo "SONAVIA_CAGE_OPTIONS did not reach cage: $(inside pgrep -a -x cage)"
    return 1
  }
  echo "$(inside dpkg-query -W -f '${Version}' sonavia-player) running $(seconds_since "$installed") s after apt-get (which took $(awk -v a="$t" -v b="$installed" 'BEGIN { printf "%.1f", (b - a) / 1000 }') s) ended, with the local settings"
}
check "an upgrade with locally edited settings: no prompt, the edits kept, the new player after the next idle moment" check_upgrade

check_security() {
  local score
  score=$(inside systemd-analyze security --no-pager sonavia-kiosk 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  echo "exposure $score"
  awk -v s="${score:-99}" 'BEGIN { exit !(s <= 4.5) }'
}
check "systemd-analyze security at or below 4.5" check_security

check_carry_over() {
  # A museum on the first packaged version, with its settings changed in
  # /etc/default/sonavia-kiosk, upgrades to this one.
  inside systemctl disable --now sonavia-kiosk >/dev/null 2>&1 || true
  inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q sonavia-player </dev/null' >/dev/null 2>&1 || return 1
  rm -rf "$work/old" && dpkg-deb -R "$deb" "$work/old"
  sed -i "s/^Version: .*/Version: 0.1.0/" "$work/old/DEBIAN/control"
  mkdir -p "$work/old/etc/default"
  printf 'SONAVIA_TOUR=/srv/sonavia/tour\nSONAVIA_OPTIONS=""\n' >"$work/old/etc/default/sonavia-kiosk"
  echo /etc/default/sonavia-kiosk >"$work/old/DEBIAN/conffiles"
  dpkg-deb -b "$work/old" "$root/root/old.deb" >/dev/null
  inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/old.deb </dev/null' >/dev/null 2>&1 || return 1
  inside rm -f /etc/sonavia/kiosk.conf
  inside sh -c 'echo "SONAVIA_OPTIONS=\"--hide-cursor\"" >>/etc/default/sonavia-kiosk'
  inside sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/$(basename "$deb") </dev/null" >"$work/carry.log" 2>&1 || {
    tail -n 10 "$work/carry.log"
    return 1
  }
  inside grep -q -- '--hide-cursor' /etc/sonavia/kiosk.conf || {
    echo "/etc/sonavia/kiosk.conf: $(inside cat /etc/sonavia/kiosk.conf 2>&1)"
    return 1
  }
  [ ! -e "$root/etc/default/sonavia-kiosk" ] || return 1
  echo "the changed /etc/default/sonavia-kiosk is now /etc/sonavia/kiosk.conf"
}
check "an upgrade from /etc/default/sonavia-kiosk carries the museum's settings over" check_carry_over

check_purge() {
  inside systemctl enable sonavia-kiosk >/dev/null 2>&1 || true
  inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q sonavia-player </dev/null' >/dev/null 2>&1 || return 1
  rm -rf "$root/etc/systemd/system/sonavia-kiosk.service.d"
  local left
  # Debian keeps the system user; the tours in /srv are the museum's.
  left=$(inside find / -xdev \( -path /srv -o -path /proc -o -path /var/log/journal \) -prune -o \
    \( -iname '*sonavia*' -print \) 2>/dev/null | grep -v '^/root/' || true)
  [ -z "$left" ] || {
    echo "left after purge: $left"
    return 1
  }
  echo "nothing left but the user $(inside getent passwd sonavia-kiosk | cut -d: -f1) and the tours in /srv"
}
check "purge: nothing of the package left but what Debian policy keeps" check_purge

say "ran in $((SECONDS - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
  say "${#failures[@]} check(s) failed"
  exit 1
fi
say "all checks passed"
