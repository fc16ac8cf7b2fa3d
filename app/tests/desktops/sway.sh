#!/bin/bash
# sway.sh [--size WxH] [--no-bar] [--out DIR] [--keep] [--timeout SECS] [--cmd-as-rig-user] -- CMD [ARG...]
#
# Starts a private headless sway 1.7 (wlroots 0.15, pixman renderer, no GPU, no input devices) with waybar as
# its bar (workspaces left, StatusNotifierItem tray right; waybar is also the StatusNotifierWatcher), and a
# private system bus with python3-dbusmock's logind, runs CMD inside it and tears everything down.
# Exit status: CMD's, 90 when the rig did not come up, 77 when a package is missing (ctest SKIP_RETURN_CODE),
# 124 when CMD outlived --timeout (it is then ended and the rig torn down all the same).
# sway refuses to run as root, so when started as root this makes a temporary system user (rigsway<pid>),
# runs sway, waybar and the virtual input as that user, and deletes the user at the end. CMD runs as the
# caller, with a runtime folder of its own and WAYLAND_DISPLAY as a full path (so a build tree that only
# root may read still works); Xwayland admits only the rig's user, so X clients need --cmd-as-rig-user,
# which runs CMD as that user (CMD and what it runs must then be readable by it).
#   --no-bar   no waybar (a plain wlroots compositor without a tray)
#   --out DIR  copy what CMD wrote to $RIG_OUT into DIR at the end (DIR is created, owned by the caller)
#   --keep     keep the work folder (logs) under /tmp
#   --timeout  end CMD after SECS seconds (default 600), so a hung test still leaves nothing behind
# CMD sees: WAYLAND_DISPLAY DISPLAY(Xwayland, started on first use) XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
#   DBUS_SYSTEM_BUS_ADDRESS (the private one with the mock logind); on the session bus a notification daemon
#   (python3-dbusmock's notification_daemon: `$RIG_UTIL notifications` lists what it was sent)
#   SWAYSOCK XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland HOME/XDG_*_HOME (fresh)
#   RIG=sway RIG_DIR RIG_OUT (writable) RIG_UTIL RIG_WL_INPUT_SOCK RIG_SCREEN_W RIG_SCREEN_H RIG_READY_SECS
# Input: `$RIG_UTIL click X Y [left|right|middle]`, `move`, `press`, `release`, `key NAME...` go to one
#   persistent wlr virtual pointer + virtual keyboard (rigutil.py wl-input-server); `swaymsg seat - cursor ...`
#   works too while it lives. Screenshot: `$RIG_UTIL shot FILE` (= grim FILE).
# Debian packages: sway waybar grim xwayland python3-dbusmock (+ qt6-wayland for QT_QPA_PLATFORM=wayland),
#   --no-install-recommends.
set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/rig_common.sh"
KEEP=0 SIZE=1280x800 BAR=1 OUTDIR= LIMIT=600 CMDAS=caller
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) KEEP=1 ;;
    --no-bar) BAR=0 ;;
    --size) SIZE=$2; shift ;;
    --out) OUTDIR=$2; shift ;;
    --timeout) LIMIT=$2; shift ;;
    --cmd-as-rig-user) CMDAS=rig ;;
    --) shift; break ;;
    *) echo "sway.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: sway.sh [options] -- CMD [ARG...]" >&2; exit 2; }
PY=/usr/bin/python3
need() { local m=(); for b in sway grim gdbus dbus-run-session setpriv; do command -v "$b" >/dev/null || m+=("$b"); done
  [ "$BAR" = 1 ] && ! command -v waybar >/dev/null && m+=(waybar)
  $PY -c 'import dbusmock, gi' 2>/dev/null || m+=(python3-dbusmock/python3-gi)
  [ ${#m[@]} = 0 ] || { echo "sway.sh: SKIP, missing: ${m[*]}" >&2; exit 77; }; }
need
T0=$(date +%s.%N)
W=$(mktemp -d /tmp/rig-sway.XXXXXX)
chmod 755 "$W"
mkdir -p "$W"/run "$W"/home "$W"/cfg "$W"/data "$W"/cache "$W"/out
chmod 700 "$W"/run
RU= MADEUSER=0 SESSPID= INPID= SWAYPID= CMDPID= SYSPID= LOGPID= DOGPID= NOTPID=

if [ "$(id -u)" = 0 ]; then
  # users left by a rig that was killed outright (its pid is in the name and gone): their processes end too
  for u in $(getent passwd | sed -n 's/^\(rigsway[0-9]*\):.*/\1/p'); do
    kill -0 "${u#rigsway}" 2>/dev/null && continue
    pids=$(pgrep -u "$u"); [ -n "$pids" ] && kill -KILL $pids 2>/dev/null && sleep 0.2
    userdel "$u" 2>/dev/null
  done
  RU="rigsway$$"
  useradd --system --no-create-home --home-dir "$W/home" --shell /usr/sbin/nologin -c "sway rig (temporary)" "$RU" || exit 90
  MADEUSER=1
  chown -R "$RU:" "$W"
  AS=(setpriv --reuid="$(id -u "$RU")" --regid="$(id -g "$RU")" --clear-groups --)
else
  RU=$(id -un); AS=()
fi

teardown() {
  trap - EXIT INT TERM HUP
  stop_limited
  [ -n "$INPID" ] && kill -TERM "$INPID" 2>/dev/null
  [ -n "$NOTPID" ] && kill -TERM "$NOTPID" 2>/dev/null
  [ -n "$SWAYPID" ] && kill -TERM "$SWAYPID" 2>/dev/null      # sway ends waybar/swaybg/Xwayland itself
  for _ in $(seq 30); do [ -n "$SWAYPID" ] && kill -0 "$SWAYPID" 2>/dev/null || break; sleep 0.1; done
  [ -n "$SESSPID" ] && kill -TERM -- "-$SESSPID" 2>/dev/null
  [ -n "$LOGPID" ] && kill -TERM "$LOGPID" 2>/dev/null
  [ -n "$SYSPID" ] && kill -TERM "$SYSPID" 2>/dev/null
  if [ "$MADEUSER" = 1 ]; then       # whatever is left of the temporary user, by pid
    for _ in 1 2 3; do
      pids=$(pgrep -u "$RU"); [ -z "$pids" ] && break
      kill -TERM $pids 2>/dev/null; sleep 0.3
    done
    pids=$(pgrep -u "$RU"); [ -n "$pids" ] && kill -KILL $pids 2>/dev/null && sleep 0.2
    for f in /tmp/.X*-lock; do     # lock files of a killed Xwayland of this user
      [ -f "$f" ] && [ "$(stat -c %U "$f")" = "$RU" ] && { n=${f#/tmp/.X}; n=${n%-lock}; rm -f "$f" "/tmp/.X11-unix/X$n"; }
    done
    userdel "$RU" 2>/dev/null
  fi
  keep_outputs
}
trap teardown EXIT
trap 'exit 130' INT TERM HUP

SW=${SIZE%x*} SH=${SIZE#*x}
# --- private system bus with a mock logind (the app takes its holds there)
start_mock_system_bus

# a session bus that also lets root in (the default one admits only its owner)
cat > "$W/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$W/run/bus</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>
<policy context="default"><allow user="*"/><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
cat > "$W/waybar.json" <<EOF
{ "layer": "top", "position": "top", "height": 30, "modules-left": ["sway/workspaces"], "modules-center": [],
  "modules-right": ["tray"], "tray": { "icon-size": 20, "spacing": 8 } }
EOF
cat > "$W/waybar.css" <<EOF
* { font-family: sans-serif; font-size: 13px; min-height: 0; }
window#waybar { background: #202020; color: #ffffff; }
#workspaces button { color: #ffffff; padding: 0 6px; }
#tray { padding: 0 8px; }
EOF
{
  echo "output HEADLESS-1 resolution $SIZE position 0 0 bg #336699 solid_color"
  echo "focus_follows_mouse no"
  echo "exec sh -c 'echo \"\$DISPLAY\" > $W/display'"
  [ "$BAR" = 1 ] && echo "exec waybar -c $W/waybar.json -s $W/waybar.css > $W/waybar.log 2>&1"
} > "$W/sway.conf"
chown -R "$RU:" "$W" 2>/dev/null

ENV0=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 USER="$RU" LOGNAME="$RU"
      HOME="$W/home" XDG_RUNTIME_DIR="$W/run" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data"
      XDG_CACHE_HOME="$W/cache" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway NO_AT_BRIDGE=1
      WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1)
setsid env -i "${ENV0[@]}" "${AS[@]}" dbus-run-session --config-file="$W/session.conf" -- \
  sway -c "$W/sway.conf" >"$W/sway.log" 2>&1 &
SESSPID=$!

fail() { log "not ready after $(elapsed)s: $*"; tail -n 20 "$W/sway.log" >&2; [ -f "$W/waybar.log" ] && tail -n 5 "$W/waybar.log" >&2; exit 90; }
for _ in $(seq 300); do
  kill -0 "$SESSPID" 2>/dev/null || fail "sway exited"
  SWAYSOCK=$(ls "$W"/run/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [ -n "$SWAYSOCK" ] && [ -f "$W/display" ] && break; sleep 0.05
done
[ -n "$SWAYSOCK" ] || fail "no sway IPC socket"
SWAYPID=$(pgrep -g "$SESSPID" -x sway | head -n 1)
WL=$(cd "$W/run" && ls wayland-* 2>/dev/null | grep -v lock | head -n 1)
export SWAYSOCK WAYLAND_DISPLAY="$WL" DISPLAY=$(cat "$W/display") XDG_RUNTIME_DIR="$W/run" \
       DBUS_SESSION_BUS_ADDRESS="unix:path=$W/run/bus" RIG=sway RIG_DIR="$W" RIG_OUT="$W/out" RIG_UTIL="$HERE/rigutil.py" \
       RIG_SCREEN_W=$SW RIG_SCREEN_H=$SH XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway NO_AT_BRIDGE=1 \
       HOME="$W/home" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data" XDG_CACHE_HOME="$W/cache" \
       RIG_WL_INPUT_SOCK="$W/run/input.sock"
# a notification daemon, as a sway desktop has one (mako, dunst): python3-dbusmock's, which records each
# Notify call (rigutil.py notifications)
setsid $PY -m dbusmock --template notification_daemon >"$W/notify.log" 2>&1 &
NOTPID=$!
setsid "${AS[@]}" $PY "$RIG_UTIL" wl-input-server "$RIG_WL_INPUT_SOCK" >"$W/input.log" 2>&1 &
INPID=$!
for _ in $(seq 100); do [ -S "$RIG_WL_INPUT_SOCK" ] && break; sleep 0.05; done
[ -S "$RIG_WL_INPUT_SOCK" ] || fail "virtual input did not start: $(cat "$W/input.log")"
"${AS[@]}" $PY "$RIG_UTIL" move $((SW - 1)) $((SH - 1)) || fail "virtual pointer does not answer"   # out of the way
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1 && break
  sleep 0.05
done
gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1 || fail "no notification daemon"
if [ "$BAR" = 1 ]; then   # ready = waybar hosts the tray and its bar is on screen
  for _ in $(seq 300); do
    kill -0 "$SESSPID" 2>/dev/null || fail "sway exited"
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
      --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered \
      2>/dev/null | grep -q true && \
    [ "$(grim -g "$((SW / 2)),15 1x1" -t ppm - 2>/dev/null | tail -c 3 | od -An -tx1 | tr -d ' \n')" = 202020 ] && break
    sleep 0.1
  done
  [ "$(grim -g "$((SW / 2)),15 1x1" -t ppm - 2>/dev/null | tail -c 3 | od -An -tx1 | tr -d ' \n')" = 202020 ] || fail "no bar"
fi
RIG_READY_SECS=$(elapsed); export RIG_READY_SECS
for v in DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_RUNTIME_DIR WAYLAND_DISPLAY DISPLAY SWAYSOCK RIG RIG_DIR RIG_OUT RIG_UTIL \
         RIG_SCREEN_W RIG_SCREEN_H RIG_WL_INPUT_SOCK XDG_SESSION_TYPE XDG_CURRENT_DESKTOP NO_AT_BRIDGE HOME \
         XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
  printf 'export %s=%q\n' "$v" "${!v}"
done > "$W/env.sh"   # `. $RIG_DIR/env.sh` from another shell joins the running rig
log "ready in ${RIG_READY_SECS}s (sway pid $SWAYPID, user $RU, WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY, dir $W)"
# CMD runs as the caller where the rig made a user of its own for sway
if [ "$MADEUSER" = 1 ] && [ "$CMDAS" = caller ]; then
  mkdir -p "$W/run-cmd" && chown "$(id -u):$(id -g)" "$W/run-cmd" && chmod 700 "$W/run-cmd"
  export XDG_RUNTIME_DIR="$W/run-cmd" WAYLAND_DISPLAY="$W/run/$WL"
  AS=()
fi
run_limited "${AS[@]}" "$@"
