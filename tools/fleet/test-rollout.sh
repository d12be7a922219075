#!/usr/bin/env bash
# The museum's rollout with Ansible, against two clean Debian 12 kiosks:
#   tools/fleet/test-rollout.sh [DEB]
# Two containers are booted with tools/kiosk/container-lib.sh, and the real
# ansible-playbook runs dist/ansible/sonavia-kiosk.yml from this machine
# against them, each kiosk reached its own way:
# - kiosk-01.museum.example through community.docker.nsenter (in Debian 12's
#   ansible): the playbook's commands run in the namespaces of the
#   container's init, so systemctl reaches its systemd and /run is its own
#   (community.general.chroot would see neither); with no network in between
#   the tour goes over as ansible.builtin.copy;
# - kiosk-02.museum.example over ssh, as a museum reaches its kiosks, to an
#   sshd in the container listening on a loopback port of its own (the
#   containers share this machine's network), so the tour goes over with
#   ansible.posix.synchronize (rsync).
# Four runs, each check by its name:
#   1. the demo tour on clean machines: the package, the settings (each
#      kiosk its own options), the tour in its folder, both kiosks waiting;
#   2. the demo tour with another title, while kiosk-01 plays a stop (the
#      player's test-only scripted input starts it and pauses it later, and a
#      short idle time brings it back to its start-up state): both players
#      take it by themselves, in the same process (the playbook restarts
#      nothing for a tour and waits for their status), kiosk-01 only once it
#      was idle again;
#   3. that tour with a track replaced by text: refused on both with the
#      checker's error, the link and the running players untouched;
#   4. the second tour again: nothing changed, nothing restarted.
# Without DEB the package is built first (tools/check-package.sh's build).
# SONAVIA_TEST_HOLD=SECONDS keeps the containers that long after a failure,
# to look into them. Needs ansible, rsync and openssh-client besides the
# container tools (tools/install-deps.sh --test). About 3.5 minutes; the
# playbook's runs share a budget of 8 minutes, so that it ends within 10
# whatever hangs.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tools/kiosk/container-lib.sh
. "$top/tools/kiosk/container-lib.sh"
deb=${1:-}
playbook=$top/dist/ansible/sonavia-kiosk.yml
k1=kiosk-01.museum.example
k2=kiosk-02.museum.example

ct_setup rollout
for tool in ansible-playbook rsync ssh ssh-keygen; do
  command -v "$tool" >/dev/null || ct_die "$tool is missing (tools/install-deps.sh --test)"
done
poller=
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "${SONAVIA_TEST_HOLD:-}" ] && [ ${#CT_NAMES[@]} -gt 0 ]; then
    ct_say "holding the containers for ${SONAVIA_TEST_HOLD} s: kiosk-01 is PID ${CT_INIT[kiosk-01]:-?}, kiosk-02 PID ${CT_INIT[kiosk-02]:-?} (nsenter -t PID -a), work in $CT_WORK"
    sleep "$SONAVIA_TEST_HOLD" || true
  fi
  if [ -n "$poller" ]; then
    kill "$poller" 2>/dev/null || true
    wait "$poller" 2>/dev/null || true
  fi
  ct_cleanup
}
trap cleanup EXIT
if [ -z "$deb" ]; then
  SONAVIA_JOBS=${SONAVIA_JOBS:-$(nproc)} bash "$top/tools/check-package.sh" >/dev/null
  debs=("$top"/build-deb/sonavia-player_*.deb)
  deb=${debs[0]}
fi
[ -f "$deb" ] || ct_die "no package at $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
version=$(dpkg-deb -f "$deb" Version)
work=$CT_WORK
started=$SECONDS
failures=()

# --- Two kiosks ------------------------------------------------------------
ct_boot kiosk-01 kiosk-02
ct_say "booted two containers in $((SECONDS - started)) s"
r1=$(ct_root kiosk-01)
r2=$(ct_root kiosk-02)
in1() { ct_inside kiosk-01 "$@"; }
in2() { ct_inside kiosk-02 "$@"; }
# What the containers lack for the kiosk unit, in place before the playbook
# installs the package and starts the kiosk.
ct_kiosk_test_dropin kiosk-01 --before-install
ct_kiosk_test_dropin kiosk-02 --before-install

# kiosk-02's sshd, on a free loopback port, root logging in with a key made
# for this run. Its address is set before the package is installed, so it
# never listens anywhere else.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -C rollout-test -f "$work/id" >/dev/null
mkdir -p "$r2/etc/ssh/sshd_config.d" "$r2/root/.ssh"
printf 'ListenAddress 127.0.0.1:%s\nPasswordAuthentication no\n' "$port" >"$r2/etc/ssh/sshd_config.d/rollout-test.conf"
cp "$work/id.pub" "$r2/root/.ssh/authorized_keys"
chmod 700 "$r2/root/.ssh" && chmod 600 "$r2/root/.ssh/authorized_keys"
in2 timeout 180 sh -c 'apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends openssh-server </dev/null' \
  >"$work/sshd-install.log" 2>&1 || {
  tail -n 15 "$work/sshd-install.log"
  ct_die "openssh-server could not be installed in kiosk-02"
}
ssh_opts=(-o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o ControlMaster=no -o LogLevel=ERROR)
for _ in $(seq 50); do
  ssh "${ssh_opts[@]}" -i "$work/id" -p "$port" root@127.0.0.1 true 2>/dev/null && break
  sleep 0.2
done
ssh "${ssh_opts[@]}" -i "$work/id" -p "$port" root@127.0.0.1 true || ct_die "no ssh into kiosk-02 on 127.0.0.1:$port"
ct_say "kiosk-02 answers ssh on 127.0.0.1:$port ($((SECONDS - started)) s)"

# --- The tours, on this machine ---------------------------------------------
# All three are called "demo", so their folders on the kiosks differ by
# their content hash alone.
mkdir -p "$work/tours/first" "$work/tours/second" "$work/tours/broken"
cp -r "$top/examples/demo-tour" "$work/tours/first/demo"
cp -r "$top/examples/demo-tour" "$work/tours/second/demo"
# The catalogue is Windows-1251 with CRLF lines; the new title is ASCII.
LC_ALL=C sed -i 's/^Name=.*$/Name=Old Town, revised\r/' "$work/tours/second/demo/config.txt"
LC_ALL=C grep -q '^Name=Old Town, revised' "$work/tours/second/demo/config.txt" || ct_die "could not change the title"
cp -r "$work/tours/second/demo" "$work/tours/broken/demo"
echo "This is no MP3, but a note left in the folder." >"$work/tours/broken/demo/FULL/02.mp3"

# --- Ansible ----------------------------------------------------------------
# kiosk-01 plays a stop before the second run and, paused, is idle again
# 10 s later (its own setting, which also shows that each kiosk gets its own).
cat >"$work/inventory.ini" <<EOF
[kiosks]
$k1 ansible_connection=community.docker.nsenter ansible_nsenter_pid=$(ct_init_pid kiosk-01) sonavia_options="--idle-timeout 10"
$k2 ansible_host=127.0.0.1 ansible_port=$port ansible_user=root ansible_ssh_private_key_file=$work/id sonavia_options="--hide-cursor"

[kiosks:vars]
ansible_python_interpreter=/usr/bin/python3
sonavia_idle_wait=120
ansible_ssh_common_args=-o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no
sonavia_deb=$deb
sonavia_cage_options="-r"
EOF
# Ansible's own files in the work folder: its temporary folders (the remote
# one too, for the tasks on this machine; in the kiosks it lies in their own
# copy) and ssh's; no ssh connection outlives its command.
mkdir -p "$work/home"
export ANSIBLE_HOME=$work/home/.ansible ANSIBLE_LOCAL_TEMP=$work/home/.ansible/tmp
export ANSIBLE_REMOTE_TEMP=$work/home/.ansible/remote-tmp
export ANSIBLE_SSH_ARGS="-o ControlMaster=no"
export ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_RETRY_FILES_ENABLED=False ANSIBLE_NOCOLOR=1
export ANSIBLE_STDOUT_CALLBACK=ansible.posix.json ANSIBLE_FORKS=5
# play N TOUR: runs the playbook with that tour; its JSON report is
# $work/run-N.json, its exit status $work/run-N.rc, its time $work/run-N.s.
# The four runs share one budget, so that the whole test ends within about
# 10 minutes whatever hangs.
deadline=$((SECONDS + 480))
play() {
  local n=$1 tour=$2 rc=0 t=$SECONDS left=$((deadline - SECONDS))
  [ "$left" -le 300 ] || left=300
  [ "$left" -ge 20 ] || left=20
  HOME=$work/home timeout "$left" ansible-playbook -i "$work/inventory.ini" "$playbook" -e "sonavia_tour_src=$tour" \
    >"$work/run-$n.json" 2>"$work/run-$n.err" || rc=$?
  echo "$rc" >"$work/run-$n.rc"
  echo "$((SECONDS - t))" >"$work/run-$n.s"
  ct_say "run $n ($(basename "$(dirname "$tour")") tour): exit status $rc in $((SECONDS - t)) s"
}
# report N QUERY [ARG...]: reads run N's JSON report.
#   stats HOST KEY          a count of the recap (changed, failures, ...)
#   changed HOST            the tasks (and handlers) that changed HOST
#   result HOST TASK FIELD  a field of HOST's result of TASK (msg, stdout, ...)
report() {
  local n=$1
  shift
  python3 - "$work/run-$n.json" "$@" <<'EOF'
import json, sys
path, query, *args = sys.argv[1:]
try:
    with open(path) as f:
        text = f.read()
    data = json.loads(text[text.index("{"):])
except (OSError, ValueError) as e:
    sys.exit("no JSON report in %s: %s" % (path, e))
results = [(t["task"]["name"], h, r) for p in data.get("plays", []) for t in p.get("tasks", [])
           for h, r in t.get("hosts", {}).items()]
if query == "stats":
    print(data["stats"].get(args[0], {}).get(args[1], "missing"))
elif query == "changed":
    print("; ".join(name for name, h, r in results if h == args[0] and r.get("changed")))
elif query == "result":
    found = [r for name, h, r in results if h == args[0] and name == args[1]]
    v = found[-1].get(args[2]) if found else None
    print("" if v is None else v)
EOF
}
# What the playbook said about a host when it went wrong.
run_failure() {
  local n=$1 host=$2
  python3 - "$work/run-$n.json" "$host" <<'EOF' || tail -n 5 "$work/run-$n.err"
import json, sys
text = open(sys.argv[1]).read()
data = json.loads(text[text.index("{"):])
for p in data.get("plays", []):
    for t in p.get("tasks", []):
        r = t.get("hosts", {}).get(sys.argv[2])
        if r and (r.get("failed") or r.get("unreachable")):
            print("%s: %s %s" % (t["task"]["name"], r.get("msg", ""), r.get("stderr", "")))
EOF
}

# --- Checks -----------------------------------------------------------------
ok() { echo "ok - $*"; }
not_ok() {
  echo "not ok - $*"
  failures+=("$1")
}
check() {
  local name=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    ok "$name${out:+: $out}"
  else
    not_ok "$name"
    echo "$out" | sed 's/^/    /'
  fi
}
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.2
  done
}
# kiosk NAME: "PID STATE STOP LINK CWD TOUR" of the kiosk in container NAME
# (TOUR: the folder its status says it plays), "-"
# for what is not there.
kiosk() {
  ct_inside "$1" python3 -c '
import json, os
def get(f):
    try:
        return f()
    except (OSError, ValueError):
        return None
pid = get(lambda: open("/run/sonavia-kiosk/player.pid").read().strip())
s = get(lambda: json.load(open("/run/sonavia-kiosk/status.json"))) or {}
print(pid or "-", s.get("state") or "-", s.get("currentStop") or "-",
      get(lambda: os.readlink("/srv/sonavia/tour")) or "-",
      get(lambda: os.readlink("/proc/%s/cwd" % pid)) or "-",
      (s.get("tour") or {}).get("folder") or "-")' 2>/dev/null || echo "- - - - - -"
}
field() { kiosk "$1" | cut -d' ' -f"$2"; }
tour_dir() { echo "/srv/sonavia/tours/demo-$(cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-12)"; }
first_dir=$(tour_dir "$work/tours/first/demo")
second_dir=$(tour_dir "$work/tours/second/demo")

# --- Run 1: a clean machine -------------------------------------------------
play 1 "$work/tours/first/demo"
check_first_run() {
  local n ct host pid state stop link cwd opts
  [ "$(cat "$work/run-1.rc")" -eq 0 ] || {
    for host in $k1 $k2; do echo "$host: $(run_failure 1 $host)"; done
    return 1
  }
  for n in 1 2; do
    ct=kiosk-0$n
    host=$([ $n = 1 ] && echo $k1 || echo $k2)
    opts=$([ $n = 1 ] && echo "--idle-timeout 10" || echo "--hide-cursor")
    [ "$(ct_inside $ct dpkg-query -W -f '${Version}' sonavia-player)" = "$version" ] || {
      echo "$ct: sonavia-player $version is not installed"
      return 1
    }
    [ "$(ct_inside $ct systemctl is-enabled sonavia-kiosk)" = enabled ] || return 1
    ct_inside $ct grep -qx "SONAVIA_OPTIONS=\"$opts\"" /etc/sonavia/kiosk.conf &&
      ct_inside $ct grep -qx 'SONAVIA_CAGE_OPTIONS="-r"' /etc/sonavia/kiosk.conf &&
      ct_inside $ct grep -qx 'SONAVIA_TOUR=/srv/sonavia/tour' /etc/sonavia/kiosk.conf || {
      echo "$ct: /etc/sonavia/kiosk.conf: $(ct_inside $ct cat /etc/sonavia/kiosk.conf)"
      return 1
    }
    read -r pid state stop link cwd tour <<<"$(kiosk $ct)"
    [ "$state" = waiting ] && [ "$link" = "$first_dir" ] && [ "$cwd" = "$first_dir" ] && [ "$tour" = "$first_dir" ] || {
      echo "$ct: player $pid $state in $cwd (its status: $tour), link to $link; wanted waiting in $first_dir"
      return 1
    }
    ct_inside $ct sh -c "tr '\\0' ' ' </proc/$pid/cmdline" | grep -q -- " $opts " || {
      echo "$ct: the player runs without $opts: $(ct_inside $ct sh -c "tr '\\0' ' ' </proc/$pid/cmdline")"
      return 1
    }
    ct_inside $ct pgrep -a -x cage | grep -q -- ' -s -r -- ' || return 1
    diff -r "$work/tours/first/demo" "$(ct_root $ct)$first_dir" >/dev/null || {
      echo "$ct: the copy in $first_dir differs from the tour"
      return 1
    }
    report 1 result $host Report msg | grep -q "^waiting, stop -, 0 error(s), heartbeat .*; /srv/sonavia/tour -> $first_dir; the player runs in $first_dir" || {
      echo "$host: the playbook's report says: $(report 1 result $host Report msg)"
      return 1
    }
  done
  # Each connection copied the tour its own way.
  [ "$(report 1 result $k1 'The tour copied into its folder (copy)' changed)" = True ] &&
    [ "$(report 1 result $k2 'The tour copied into its folder (rsync)' changed)" = True ] || {
    echo "the tour was not copied by copy on $k1 and rsync on $k2"
    return 1
  }
  echo "sonavia-player $version on both, waiting in $first_dir, in $(cat "$work/run-1.s") s; $k1: $(report 1 result $k1 Report msg | cut -d';' -f1)"
}
check "first run: the package, each kiosk's settings and the demo tour in place, both kiosks waiting on it" check_first_run

# --- Run 2: a new tour while kiosk-01 plays a stop ---------------------------
# kiosk-01 is started again with the scripted input for this start only (the
# drop-in is gone before anything restarts it): Space at 2 s starts stop 1,
# Space at 90 s pauses it, and its idle time of 10 s brings it back to its
# start-up state about 100 s after its start. The playbook, started with the
# stop, has switched the link long before (in 10 to 20 s here, so a machine
# several times slower still sees the wait).
before2=$(field kiosk-02 1)
mkdir -p "$r1/etc/systemd/system/sonavia-kiosk.service.d"
printf '[Service]\nEnvironment="SONAVIA_SCRIPTED_INPUT=2000 key Space; 90000 key Space"\n' \
  >"$r1/etc/systemd/system/sonavia-kiosk.service.d/scripted-input.conf"
in1 systemctl daemon-reload
in1 systemctl restart sonavia-kiosk
rm "$r1/etc/systemd/system/sonavia-kiosk.service.d/scripted-input.conf"
in1 systemctl daemon-reload
busy=no
for _ in $(seq 150); do
  [ "$(field kiosk-01 2)" = playing ] && { busy=yes; break; }
  sleep 0.2
done
busy_pid=$(field kiosk-01 1)
# What kiosk-01 does while the playbook runs: "MS PID STATE STOP LINK CWD TOUR".
(
  while :; do
    echo "$(($(date +%s%N) / 1000000)) $(kiosk kiosk-01)"
    sleep 0.3
  done
) >"$work/kiosk-01.poll" 2>/dev/null &
poller=$!
play 2 "$work/tours/second/demo"
kill "$poller" 2>/dev/null || true
wait "$poller" 2>/dev/null || true
poller=

check_second_run() {
  local n ct pid state stop link cwd tour old
  [ "$(cat "$work/run-2.rc")" -eq 0 ] || {
    for host in $k1 $k2; do echo "$host: $(run_failure 2 $host)"; done
    return 1
  }
  for n in 1 2; do
    ct=kiosk-0$n
    old=$([ $n = 1 ] && echo "$busy_pid" || echo "$before2")
    read -r pid state stop link cwd tour <<<"$(kiosk $ct)"
    # The same player took it: nothing was restarted for a tour.
    [ "$link" = "$second_dir" ] && [ "$cwd" = "$second_dir" ] && [ "$tour" = "$second_dir" ] &&
      [ "$state" = waiting ] && [ "$pid" = "$old" ] || {
      echo "$ct: player $pid (before: $old) $state in $cwd (its status: $tour), link to $link; wanted player $old waiting in $second_dir"
      return 1
    }
    # The player shows the new title: it read the catalogue of its folder.
    report 2 result "$([ $n = 1 ] && echo $k1 || echo $k2)" \
      'The kiosk plays the tour the link names (taken at its next idle moment)' stdout |
      grep -qF '(Old Town, revised)' || return 1
  done
  echo "both players run $second_dir without a restart, in $(cat "$work/run-2.s") s; $k2: $(report 2 result $k2 'The kiosk plays the tour the link names (taken at its next idle moment)' stdout)"
}
check "second run: a changed tour is taken on both kiosks by their own players, the link, the players and their status in its new folder" check_second_run

check_taken_when_idle() {
  [ "$busy" = yes ] || {
    echo "kiosk-01 did not start its stop (SONAVIA_SCRIPTED_INPUT): $(kiosk kiosk-01)"
    return 1
  }
  python3 - "$work/kiosk-01.poll" "$busy_pid" "$second_dir" <<'EOF'
import sys
path, old, new_dir = sys.argv[1:]
rows = [line.split() for line in open(path) if len(line.split()) == 7]
mine = [r for r in rows if r[1] == old]
if not mine or len(mine) != len([r for r in rows if r[1] != "-"]):
    sys.exit("kiosk-01's player %s did not run throughout: %s" % (old, sorted({r[1] for r in rows})))
# The playbook had switched the link and was waiting while the stop played
# on the tour the player had.
waited = [r for r in rows if r[4] == new_dir and r[6] != new_dir and r[2] in ("playing", "paused")]
if not waited:
    sys.exit("the stop had ended before the playbook switched the link: the wait was not seen")
taken = [i for i, r in enumerate(rows) if r[6] == new_dir]
if not taken:
    sys.exit("the player never said it plays %s" % new_dir)
first = taken[0]
if any(r[6] != new_dir for r in rows[first:]):
    sys.exit("the player went back to its old tour")
before = rows[first - 1] if first > 0 else None
if rows[first][2] != "waiting" or before is None or before[2] != "waiting":
    sys.exit("the new tour was taken between %s and %s" % (before and before[2], rows[first][2]))
t = lambda r: int(r[0]) / 1000
print("the stop went on %.1f s after the link was switched; waiting again, the player took the new tour %.1f s later"
      % (t(waited[-1]) - t(waited[0]), t(rows[first]) - t(waited[-1])))
EOF
}
check "second run: kiosk-01, playing a stop, takes the new tour only once it is idle again" check_taken_when_idle

# --- Run 3: a broken tour ----------------------------------------------------
declare -A kept=()
kept[kiosk-01]=$(kiosk kiosk-01)
kept[kiosk-02]=$(kiosk kiosk-02)
play 3 "$work/tours/broken/demo"
check_broken_run() {
  local n ct host msg
  [ "$(cat "$work/run-3.rc")" -ne 0 ] || {
    echo "the playbook succeeded with a broken tour"
    return 1
  }
  for n in 1 2; do
    ct=kiosk-0$n
    host=$([ $n = 1 ] && echo $k1 || echo $k2)
    msg=$(report 3 result $host 'A tour with errors is refused, and the kiosk keeps its tour' msg)
    echo "$msg" | grep -q 'audio-unplayable' && echo "$msg" | grep -qF 'FULL\02.mp3' &&
      echo "$msg" | grep -qF "left at $second_dir" || {
      echo "$host: the failure does not give the checker's error: ${msg:-$(run_failure 3 $host)}"
      return 1
    }
    [ "$(report 3 stats $host failures)" = 1 ] || return 1
    # Same player, same folder, same link: nothing was restarted.
    [ "$(kiosk $ct)" = "${kept[$ct]}" ] || {
      echo "$ct: before the run: ${kept[$ct]}; after: $(kiosk $ct)"
      return 1
    }
  done
  echo "$k1: $(report 3 result $k1 'A tour with errors is refused, and the kiosk keeps its tour' msg | cut -c1-230)..."
}
check "third run: a tour whose track is text is refused on both with the checker's error; the link and the players stay" check_broken_run

# --- Run 4: the good tour again ----------------------------------------------
kept[kiosk-01]=$(kiosk kiosk-01)
kept[kiosk-02]=$(kiosk kiosk-02)
play 4 "$work/tours/second/demo"
check_second_run_again() {
  local n ct host
  [ "$(cat "$work/run-4.rc")" -eq 0 ] || {
    for host in $k1 $k2; do echo "$host: $(run_failure 4 $host)"; done
    return 1
  }
  for n in 1 2; do
    ct=kiosk-0$n
    host=$([ $n = 1 ] && echo $k1 || echo $k2)
    [ "$(report 4 stats $host changed)" = 0 ] || {
      echo "$host: changed=$(report 4 stats $host changed): $(report 4 changed $host)"
      return 1
    }
    [ "$(kiosk $ct)" = "${kept[$ct]}" ] || {
      echo "$ct: before the run: ${kept[$ct]}; after: $(kiosk $ct)"
      return 1
    }
  done
  echo "changed=0 on both, the same players, in $(cat "$work/run-4.s") s"
}
check "fourth run: the same tour again changes nothing and restarts nothing" check_second_run_again

ct_say "ran in $((SECONDS - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
  ct_say "${#failures[@]} check(s) failed"
  exit 1
fi
ct_say "all checks passed"
