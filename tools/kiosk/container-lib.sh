# Clean Debian 12 machines for the kiosk's tests, booted under a real systemd
# with systemd-nspawn, several at once if need be. Sourced, not run:
#
#   . tools/kiosk/container-lib.sh
#   ct_setup my-test                  # root, tools, the cached root; says "my-test: ..."
#   trap ct_cleanup EXIT              # every container stopped, its files removed
#   ct_boot kiosk-01 kiosk-02         # each a fresh copy, booted, waited for
#   ct_inside kiosk-01 systemctl is-system-running
#   root=$(ct_root kiosk-01)          # its root folder, seen from here
#   ct_kiosk_test_dropin kiosk-01     # cage's headless backend, for tests (below)
#
# The root is a Debian 12 minbase system made once with debootstrap from the
# mirror this machine's apt sources name and kept in $SONAVIA_CONTAINER_CACHE
# (default /var/cache/sonavia-test), so that later runs skip the download.
# Each container gets:
# - its own copy of that root;
# - its own pseudo-terminal, bound as /dev/tty1 (the container has no virtual
#   terminal); its other side is read and thrown away, so that what the kiosk
#   writes to its terminal never blocks;
# - its own copy of the shared apt archive cache (hard links where the file
#   system allows), since two apt runs cannot share one archives folder and
#   its lock; the packages a container downloaded are put into the shared
#   cache when it is cleaned up, for the next run;
# - its own control group in each of this machine's cgroup hierarchies, so
#   that two containers' systemd never see (or stop) each other's services:
#   systemd-nspawn --keep-unit would put both into the cgroup this shell is
#   in, and each container's systemd would claim the same subgroups there.
# The containers share this machine's network: they reach the Debian mirror
# for apt, and a service inside them listens on this machine's addresses, so
# a test that starts one gives it a loopback address.
#
# Functions fail the calling script (ct_die) when a container cannot be
# booted, saying so in one line that starts "cannot boot a container here".

CT_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CT_CACHE=${SONAVIA_CONTAINER_CACHE:-/var/cache/sonavia-test}
CT_TEMPLATE=$CT_CACHE/bookworm-minbase
CT_WORK=
CT_TAG=container
CT_NAMES=()
declare -A CT_NSPAWN_PID=() CT_PTY_PID=() CT_INIT=() CT_CGROUPS=()

ct_say() { echo "$CT_TAG: $*"; }
ct_die() {
  echo "$CT_TAG: $*" >&2
  exit 1
}

# ct_setup TAG: checks that containers can be booted here, makes the cached
# root once, and makes the work folder ($CT_WORK) under /var/tmp.
ct_setup() {
  CT_TAG=$1
  [ "$(id -u)" -eq 0 ] || ct_die "cannot boot a container here: this test needs root"
  local tool
  for tool in debootstrap systemd-nspawn nsenter python3 dpkg-deb; do
    command -v "$tool" >/dev/null || ct_die "cannot boot a container here: $tool is missing (tools/install-deps.sh --test)"
  done
  ct_make_template
  mkdir -p "$CT_CACHE/apt-archives/partial"
  CT_WORK=$(mktemp -d "/var/tmp/sonavia-$CT_TAG-XXXXXX")
}

# The mirror of this machine's own apt sources: deb822 (URIs:) or one-line.
ct_mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v security | head -n 1 || true)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\)[[:space:]]\+bookworm[[:space:]].*/\2/p' \
    /etc/apt/sources.list 2>/dev/null | head -n 1 || true)
  echo "$uri"
}

ct_make_template() {
  [ ! -x "$CT_TEMPLATE/usr/lib/systemd/systemd" ] || return 0
  local uri
  uri=$(ct_mirror)
  [ -n "$uri" ] || ct_die "cannot boot a container here: no Debian mirror in this machine's apt sources"
  ct_say "making a Debian 12 minbase root in $CT_TEMPLATE (once)"
  rm -rf "$CT_TEMPLATE.new"
  mkdir -p "$CT_CACHE"
  # A minbase system that boots: systemd as init, D-Bus and logind's PAM
  # module, as every installed Debian 12 has.
  debootstrap --variant=minbase --include=systemd-sysv,dbus,libpam-systemd bookworm \
    "$CT_TEMPLATE.new" "$uri" >"$CT_CACHE/debootstrap.log" 2>&1 ||
    ct_die "cannot boot a container here: debootstrap failed (see $CT_CACHE/debootstrap.log)"
  rm -f "$CT_TEMPLATE.new/etc/machine-id" && touch "$CT_TEMPLATE.new/etc/machine-id"
  mv "$CT_TEMPLATE.new" "$CT_TEMPLATE"
}

ct_root() { echo "$CT_WORK/$1/root"; }
ct_init_pid() { echo "${CT_INIT[$1]}"; }
ct_log() { echo "$CT_WORK/$1/nspawn.log"; }

# ct_inside NAME COMMAND...: runs COMMAND inside the container as root, with
# a clean environment.
ct_inside() {
  local name=$1
  shift
  nsenter -t "${CT_INIT[$name]}" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}

# The control groups a container of NAME is put in: one below this shell's
# own in every hierarchy that systemd tracks processes in (the unified one,
# and the named legacy one on a hybrid or legacy machine).
ct_cgroup_dirs() {
  local name=$1 fs line rel
  fs=$(stat -fc %T /sys/fs/cgroup 2>/dev/null || true)
  if [ "$fs" = cgroup2fs ]; then
    rel=$(sed -n 's/^0::\(.*\)/\1/p' /proc/self/cgroup)
    echo "/sys/fs/cgroup${rel%/}/sonavia-$name-$$"
    return
  fi
  if [ "$(stat -fc %T /sys/fs/cgroup/unified 2>/dev/null || true)" = cgroup2fs ]; then
    rel=$(sed -n 's/^0::\(.*\)/\1/p' /proc/self/cgroup)
    echo "/sys/fs/cgroup/unified${rel%/}/sonavia-$name-$$"
  fi
  if [ -d /sys/fs/cgroup/systemd ]; then
    line=$(grep ':name=systemd:' /proc/self/cgroup || true)
    rel=${line#*:name=systemd:}
    echo "/sys/fs/cgroup/systemd${rel%/}/sonavia-$name-$$"
  fi
}

# ct_start NAME [NSPAWN_OPTION...]: a fresh copy of the clean root, with the
# host name NAME, booted in the background (ct_wait waits for it).
ct_start() {
  local name=$1
  shift
  local dir=$CT_WORK/$name root
  root=$dir/root
  mkdir -p "$dir"
  CT_NAMES+=("$name")
  cp -a "$CT_TEMPLATE" "$root"
  echo "$name" >"$root/etc/hostname"

  # The shared apt archives, copied by hard links (two apt runs cannot share
  # one folder); ct_cleanup brings back what apt adds.
  mkdir -p "$root/var/cache/apt/archives/partial"
  local deb
  for deb in "$CT_CACHE"/apt-archives/*.deb; do
    [ -f "$deb" ] || continue
    ln "$deb" "$root/var/cache/apt/archives/" 2>/dev/null || cp -p "$deb" "$root/var/cache/apt/archives/"
  done

  # The pseudo-terminal that stands in for tty1.
  python3 - "$dir/pty" <<'EOF' &
import os, pty, sys, time
master, slave = pty.openpty()
with open(sys.argv[1] + ".new", "w") as f:
    f.write(os.ttyname(slave))
os.rename(sys.argv[1] + ".new", sys.argv[1])
os.set_blocking(master, False)
while True:
    try:
        os.read(master, 65536)
    except BlockingIOError:
        time.sleep(0.2)
    except OSError:
        time.sleep(0.2)
EOF
  CT_PTY_PID[$name]=$!
  local _
  for _ in $(seq 50); do [ -s "$dir/pty" ] && break; sleep 0.1; done
  [ -s "$dir/pty" ] || ct_die "cannot boot a container here: no pseudo-terminal for $name"
  local tty cg cgs=()
  tty=$(cat "$dir/pty")

  while read -r cg; do
    [ -n "$cg" ] || continue
    mkdir -p "$cg" || ct_die "cannot boot a container here: cannot make the control group $cg"
    cgs+=("$cg")
  done < <(ct_cgroup_dirs "$name")
  CT_CGROUPS[$name]="${cgs[*]}"

  (
    for cg in "${cgs[@]}"; do echo "$BASHPID" >"$cg/cgroup.procs"; done
    exec systemd-nspawn -q -b --register=no --keep-unit -M "$name" -D "$root" --console=passive \
      --bind="$tty:/dev/tty1" "$@"
  ) >"$dir/nspawn.log" 2>&1 &
  CT_NSPAWN_PID[$name]=$!
}

# ct_wait NAME: until the container's init runs and its systemd says it is
# running (or degraded), at most a minute.
ct_wait() {
  local name=$1 nspawn=${CT_NSPAWN_PID[$1]} init= _ state own
  # systemd-nspawn's first child only sets up the container; the container's
  # init is the child that runs systemd in a PID namespace of its own.
  own=$(readlink /proc/self/ns/pid)
  for _ in $(seq 200); do
    init=$(ps -o pid= --ppid "$nspawn" 2>/dev/null | head -n 1 | tr -d ' ' || true)
    if [ -n "$init" ] && [ "$(cat "/proc/$init/comm" 2>/dev/null)" = systemd ] &&
      [ "$(readlink "/proc/$init/ns/pid" 2>/dev/null)" != "$own" ]; then
      break
    fi
    init=
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$init" ] || ct_die "cannot boot a container here: systemd-nspawn did not start $name ($(tail -n 3 "$(ct_log "$name")" | tr '\n' ' '))"
  CT_INIT[$name]=$init
  # Just after its start, before its manager's socket is there, systemctl
  # cannot reach it yet ("offline", or nothing): asked again until it can.
  local end=$((SECONDS + 60)) err=$CT_WORK/$name/state.err
  while :; do
    state=$(ct_inside "$name" timeout 60 systemctl is-system-running --wait 2>"$err" || true)
    case "$state" in
      running | degraded) return 0 ;;
    esac
    [ $SECONDS -lt "$end" ] && kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.5
  done
  ct_die "cannot boot a container here: the systemd of $name says '$state' ($(cat "$err" "$(ct_log "$name")" | tail -n 3 | tr '\n' ' '))"
}

# ct_boot NAME...: starts each container, then waits for each.
ct_boot() {
  local name
  for name in "$@"; do ct_start "$name"; done
  for name in "$@"; do ct_wait "$name"; done
}

# ct_kiosk_test_dropin NAME [--before-install]: what a container lacks for
# the kiosk unit, for the tests only (the package stays as shipped): cage's
# headless backend, a sound driver that needs no device, and a runtime folder
# for the compositor's socket. After the package is installed, that folder is
# the one logind would make in /run/user/UID (it makes no session on a seat
# without a VT), made here as logind makes it, so that the unit's sandbox is
# tested with the folder where a real machine has it. With --before-install
# (the user and its UID do not exist yet) the unit makes the folder
# /run/user/sonavia-kiosk itself before it starts, inside the same writable
# /run/user.
ct_kiosk_test_dropin() {
  local name=$1 root uid dir pre=
  root=$(ct_root "$name")
  if [ "${2:-}" = --before-install ]; then
    dir=/run/user/sonavia-kiosk
    pre="ExecStartPre=+/usr/bin/install -d -m 700 -o sonavia-kiosk -g sonavia-kiosk $dir"
  else
    uid=$(ct_inside "$name" id -u sonavia-kiosk)
    dir=/run/user/$uid
    ct_inside "$name" install -d -m 700 -o sonavia-kiosk -g sonavia-kiosk "$dir"
  fi
  mkdir -p "$root/etc/systemd/system/sonavia-kiosk.service.d"
  cat >"$root/etc/systemd/system/sonavia-kiosk.service.d/container-test.conf" <<EOF
[Service]
Environment=WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
Environment=XDG_RUNTIME_DIR=$dir SDL_AUDIODRIVER=dummy
$pre
EOF
  ct_inside "$name" systemctl daemon-reload
}

# ct_stop NAME: powers the container off (its systemd is asked through
# systemd-nspawn, which is killed after 10 s), ends its pseudo-terminal and
# removes its control groups.
ct_stop() {
  local name=$1 pid=${CT_NSPAWN_PID[$1]:-} cg _
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  CT_NSPAWN_PID[$name]=
  pid=${CT_PTY_PID[$name]:-}
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  CT_PTY_PID[$name]=
  for cg in ${CT_CGROUPS[$name]:-}; do
    [ -d "$cg" ] && find "$cg" -depth -type d -exec rmdir {} + 2>/dev/null || true
  done
  CT_CGROUPS[$name]=
}

# ct_keep_archives NAME: the packages apt downloaded in the container go into
# the shared cache (written beside and renamed, so that a run beside this
# one never reads half a file).
ct_keep_archives() {
  local root deb base
  root=$(ct_root "$1")
  for deb in "$root"/var/cache/apt/archives/*.deb; do
    [ -f "$deb" ] || continue
    base=$(basename "$deb")
    [ -e "$CT_CACHE/apt-archives/$base" ] && continue
    cp -p "$deb" "$CT_CACHE/apt-archives/.$base.new" 2>/dev/null &&
      mv "$CT_CACHE/apt-archives/.$base.new" "$CT_CACHE/apt-archives/$base" || true
  done
}

# ct_cleanup: every container of this script stopped and its files removed.
ct_cleanup() {
  local name
  for name in "${CT_NAMES[@]}"; do ct_stop "$name"; done
  for name in "${CT_NAMES[@]}"; do ct_keep_archives "$name"; done
  [ -z "$CT_WORK" ] || rm -rf "$CT_WORK"
  CT_NAMES=()
}
