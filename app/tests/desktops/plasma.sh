#!/bin/bash
# plasma.sh [--size WxH] [--out DIR] [--keep] [--timeout SECS] -- CMD [ARG...]
#
# Starts a private, headless KDE Plasma 5.27 (Debian 12) Wayland session: kwin_wayland on its virtual
# backend with Xwayland, plasmashell (its panel with the system tray), kded5 (the StatusNotifierWatcher) and
# PowerDevil (power management: org.freedesktop.PowerManagement.Inhibit, the battery applet's list of what
# blocks sleep), on a private session bus and a private system bus with python3-dbusmock's logind and
# UPower; runs CMD inside it and tears everything down. Exit status: CMD's, 90 when the rig did not come up,
# 77 when a package is missing (ctest SKIP_RETURN_CODE), 124 when CMD outlived --timeout.
#   --out DIR        copy what CMD wrote to $RIG_OUT into DIR at the end
#   --keep           keep the work folder (logs) under /tmp
#   --timeout SECS   end CMD after SECS seconds (default 600)
# CMD sees: WAYLAND_DISPLAY DISPLAY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
#   XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=wayland
#   HOME/XDG_*_HOME (fresh) RIG=plasma RIG_DIR RIG_OUT RIG_UTIL (plasmautil.py) RIG_PLASMA_INPUT_SOCK
#   RIG_SCREEN_W RIG_SCREEN_H RIG_READY_SECS
# Input: KWin's org_kde_kwin_fake_input, screenshots: KWin's org.kde.KWin.ScreenShot2 (KWin runs without
# its permission checks, which would want a desktop file naming the caller).
# Debian packages: kwin-wayland plasma-workspace plasma-desktop powerdevil kded5 xwayland python3-dbusmock
#   (+ qt6-wayland for QT_QPA_PLATFORM=wayland), all with --no-install-recommends.
set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/rig_common.sh"
KEEP=0 SIZE=1280x800 OUTDIR= LIMIT=600
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) KEEP=1 ;;
    --size) SIZE=$2; shift ;;
    --out) OUTDIR=$2; shift ;;
    --timeout) LIMIT=$2; shift ;;
    --) shift; break ;;
    *) echo "plasma.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: plasma.sh [options] -- CMD [ARG...]" >&2; exit 2; }
PY=/usr/bin/python3
POWERDEVIL=$(ls /usr/lib/*/libexec/org_kde_powerdevil 2>/dev/null | head -n 1)
need() { local m=(); for b in kwin_wayland plasmashell kded5 Xwayland gdbus dbus-run-session; do command -v "$b" >/dev/null || m+=("$b"); done
  [ -n "$POWERDEVIL" ] || m+=(powerdevil)
  [ -d /usr/share/plasma/shells/org.kde.plasma.desktop ] || m+=(plasma-desktop)
  $PY -c 'import dbusmock, gi' 2>/dev/null || m+=(python3-dbusmock/python3-gi)
  [ ${#m[@]} = 0 ] || { echo "plasma.sh: SKIP, missing: ${m[*]}" >&2; exit 77; }
  # Plasma 6 (Debian 13) starts its services differently (kded6, its own session start): not driven here yet.
  local v; v=$(dpkg-query -W -f='${Version}' plasma-workspace 2>/dev/null); v=${v#*:}
  [ "${v%%.*}" = 5 ] || { echo "plasma.sh: SKIP, drives Plasma 5 and this is Plasma ${v:-unknown}" >&2; exit 77; }; }
need
T0=$(date +%s.%N)
W=$(mktemp -d /tmp/rig-plasma.XXXXXX)
mkdir -p "$W"/run "$W"/home "$W"/cfg "$W"/data "$W"/cache "$W"/out
chmod 700 "$W"/run
SYSPID= LOGPID= UPPID= SESSPID= KWINPID= INPID= CMDPID= DOGPID=

teardown() {
  trap - EXIT INT TERM HUP
  stop_limited
  [ -n "$INPID" ] && kill -TERM "$INPID" 2>/dev/null
  if [ -n "$KWINPID" ] && kill -0 "$KWINPID" 2>/dev/null; then   # KWin ends Xwayland itself
    kill -TERM "$KWINPID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$KWINPID" 2>/dev/null || break; sleep 0.1; done
  fi
  # everything the session started kept dbus-run-session's process group (setsid below)
  [ -n "$SESSPID" ] && kill -TERM -- "-$SESSPID" 2>/dev/null
  [ -n "$UPPID" ] && kill -TERM "$UPPID" 2>/dev/null
  [ -n "$LOGPID" ] && kill -TERM "$LOGPID" 2>/dev/null
  [ -n "$SYSPID" ] && kill -TERM "$SYSPID" 2>/dev/null
  sleep 0.3
  [ -n "$SESSPID" ] && kill -KILL -- "-$SESSPID" 2>/dev/null
  # the X lock file of this rig's Xwayland, when it was killed before it could remove it
  n=$(sed -n 's/^:\([0-9]*\).*/\1/p' "$W/display" 2>/dev/null)
  if [ -n "$n" ] && [ -f "/tmp/.X$n-lock" ] && ! kill -0 "$(tr -dc '0-9' < "/tmp/.X$n-lock")" 2>/dev/null; then
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  fi
  keep_outputs
}
trap teardown EXIT
trap 'exit 130' INT TERM HUP

# --- private system bus: logind (the app's holds; PowerDevil's session) and UPower (PowerDevil needs it)
start_mock_system_bus
setsid $PY -m dbusmock --system --template upower >"$W/upower.log" 2>&1 &
UPPID=$!
for _ in $(seq 100); do
  gdbus call --system --dest org.freedesktop.UPower --object-path /org/freedesktop/UPower \
    --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.1
done

# --- settings: no screen locker, no splash, no first-start notices
cat > "$W/cfg/kscreenlockerrc" <<EOF
[Daemon]
Autolock=false
LockOnResume=false
EOF
cat > "$W/cfg/ksplashrc" <<EOF
[KSplash]
Engine=none
Theme=None
EOF
cat > "$W/cfg/kwinrc" <<EOF
[Wayland]
InputMethod=
[Plugins]
blurEnabled=false
contrastEnabled=false
EOF

# kwin_wayland carries the file capability cap_sys_resource; where the rig may not grant it (a container
# whose bounding set lacks it) the kernel refuses to start the program, and a plain copy starts instead.
KWIN=kwin_wayland
if ! kwin_wayland --version >/dev/null 2>&1; then
  cp /usr/bin/kwin_wayland "$W/kwin_wayland" && KWIN="$W/kwin_wayland"
fi

SW=${SIZE%x*} SH=${SIZE#*x}
ENV0=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 USER="$(id -un)"
      HOME="$W/home" XDG_RUNTIME_DIR="$W/run" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data"
      XDG_CACHE_HOME="$W/cache" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
      KDE_SESSION_VERSION=5 DESKTOP_SESSION=plasmawayland LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_BACKEND=software
      DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" NO_AT_BRIDGE=1
      KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
cat > "$W/session.sh" <<EOF
echo "\$DBUS_SESSION_BUS_ADDRESS" > "$W/bus.tmp" && mv "$W/bus.tmp" "$W/bus"
$KWIN --virtual --width $SW --height $SH --xwayland --no-lockscreen --no-global-shortcuts \
  --socket wayland-0 "sh -c 'echo \\\$DISPLAY > $W/display'" > "$W/kwin.log" 2>&1 &
echo \$! > "$W/kwin.pid"
for _ in \$(seq 300); do [ -S "$W/run/wayland-0" ] && break; sleep 0.1; done
export WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland
kded5 > "$W/kded.log" 2>&1 &
$POWERDEVIL > "$W/powerdevil.log" 2>&1 &
exec plasmashell --no-respawn > "$W/plasmashell.log" 2>&1
EOF
setsid env -i "${ENV0[@]}" dbus-run-session -- bash "$W/session.sh" >"$W/session.log" 2>&1 &
SESSPID=$!

fail() { log "not ready after $(elapsed)s: $*"; for f in kwin plasmashell kded powerdevil; do
  echo "--- $f.log" >&2; tail -n 15 "$W/$f.log" >&2 2>/dev/null; done; exit 90; }
for _ in $(seq 300); do [ -f "$W/bus" ] && break; sleep 0.1; done
[ -f "$W/bus" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS; DBUS_SESSION_BUS_ADDRESS=$(cat "$W/bus")
for _ in $(seq 300); do [ -s "$W/kwin.pid" ] && [ -S "$W/run/wayland-0" ] && break; sleep 0.1; done
KWINPID=$(cat "$W/kwin.pid" 2>/dev/null)
[ -S "$W/run/wayland-0" ] || fail "KWin did not open its Wayland socket"
export XDG_RUNTIME_DIR="$W/run" WAYLAND_DISPLAY=wayland-0 RIG=plasma RIG_DIR="$W" RIG_OUT="$W/out" \
       RIG_UTIL="$HERE/plasmautil.py" RIG_SCREEN_W=$SW RIG_SCREEN_H=$SH XDG_SESSION_TYPE=wayland \
       XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 NO_AT_BRIDGE=1 \
       HOME="$W/home" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data" XDG_CACHE_HOME="$W/cache" \
       RIG_PLASMA_INPUT_SOCK="$W/input.sock"
setsid $PY "$RIG_UTIL" plasma-input-server "$RIG_PLASMA_INPUT_SOCK" >"$W/input.log" 2>&1 &
INPID=$!
for _ in $(seq 100); do [ -S "$RIG_PLASMA_INPUT_SOCK" ] && break; sleep 0.05; done
[ -S "$RIG_PLASMA_INPUT_SOCK" ] || fail "fake input did not start: $(cat "$W/input.log")"
$PY "$RIG_UTIL" move $((SW / 2)) $((SH / 2)) || fail "fake input does not answer"
# ready = Xwayland is up (KWin starts the program that notes its DISPLAY once it is), the tray hosts, PowerDevil serves the inhibit interface and the panel is drawn
for _ in $(seq 600); do
  kill -0 "$SESSPID" 2>/dev/null || fail "session exited"
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered \
    2>/dev/null | grep -q true && \
  gdbus call --session --dest org.freedesktop.PowerManagement --object-path /org/freedesktop/PowerManagement/Inhibit \
    --method org.freedesktop.PowerManagement.Inhibit.HasInhibit >/dev/null 2>&1 && [ -s "$W/display" ] && break
  sleep 0.1
done
gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered \
  2>/dev/null | grep -q true || fail "no system tray on the bus"
gdbus call --session --dest org.freedesktop.PowerManagement --object-path /org/freedesktop/PowerManagement/Inhibit \
  --method org.freedesktop.PowerManagement.Inhibit.HasInhibit >/dev/null 2>&1 || fail "PowerDevil does not serve its inhibit interface"
DISPLAY=$(cat "$W/display" 2>/dev/null); [ -n "$DISPLAY" ] || fail "no Xwayland"
export DISPLAY
RIG_READY_SECS=$(elapsed); export RIG_READY_SECS
for v in DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_RUNTIME_DIR WAYLAND_DISPLAY DISPLAY RIG RIG_DIR RIG_OUT \
         RIG_UTIL RIG_SCREEN_W RIG_SCREEN_H RIG_PLASMA_INPUT_SOCK XDG_SESSION_TYPE XDG_CURRENT_DESKTOP KDE_FULL_SESSION \
         KDE_SESSION_VERSION NO_AT_BRIDGE HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
  [ -n "${!v+x}" ] && printf 'export %s=%q\n' "$v" "${!v}"
done > "$W/env.sh"   # `. $RIG_DIR/env.sh` from another shell joins the running rig
log "ready in ${RIG_READY_SECS}s (KWin pid $KWINPID, WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY, dir $W)"
run_limited "$@"
