#!/bin/bash
# gnome.sh [--appindicator] [--unsafe] [--keep-banners] [--size WxH] [--out DIR] [--data DIR] [--keep] [--timeout SECS] -- CMD [ARG...]
#
# Starts a private, headless GNOME Shell 43 (Debian 12) or 48 (Debian 13) Wayland session with Xwayland, runs CMD inside it and
# tears everything down. Exit status: CMD's, 90 when the rig did not come up, 77 when a package is missing (ctest SKIP_RETURN_CODE),
# 124 when CMD outlived --timeout (it is then ended and the rig torn down all the same).
#   --appindicator   enable the Debian extension ubuntu-appindicators@ubuntu.com (StatusNotifierItem host)
#   --unsafe         enable a small helper extension that sets global.context.unsafe_mode = true,
#                    so org.gnome.Shell.Eval works (rigutil.py gnome-eval)
#   --keep-banners   keep notification banners (default when root: off, else the "privileged user" banner
#                    stays on screen until there is input)
#   --out DIR        copy what CMD wrote to $RIG_OUT into DIR at the end
#   --data DIR       copy DIR into XDG_DATA_HOME before the shell starts (desktop entries, icons: the shell
#                    does not see entries added later)
#   --keep           keep the work folder (logs) under /tmp
#   --timeout SECS   end CMD after SECS seconds (default 600), so a hung test still leaves nothing behind
# Nothing of the machine's own buses is used: a private system bus with python3-dbusmock's logind template,
# and a private session bus (dbus-run-session).
# CMD sees: WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
#   XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland HOME/XDG_*_HOME (fresh, under the work folder)
#   RIG=gnome RIG_DIR RIG_OUT RIG_UTIL (python helper: shots, clicks, keys) RIG_SCREEN_W RIG_SCREEN_H RIG_READY_SECS
# Debian packages: gnome-shell mutter xwayland python3-dbusmock (+ gnome-shell-extension-appindicator,
#   + qt6-wayland for QT_QPA_PLATFORM=wayland), all with --no-install-recommends.
set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/rig_common.sh"
APPIND=0 UNSAFE=0 KEEP=0 SIZE=1280x800 OUTDIR= LIMIT=600 DATA=
BANNERS=$([ "$(id -u)" = 0 ] && echo false || echo true)
while [ $# -gt 0 ]; do
  case "$1" in
    --appindicator) APPIND=1 ;;
    --unsafe) UNSAFE=1 ;;
    --keep-banners) BANNERS=true ;;
    --keep) KEEP=1 ;;
    --size) SIZE=$2; shift ;;
    --out) OUTDIR=$2; shift ;;
    --data) DATA=$2; shift ;;
    --timeout) LIMIT=$2; shift ;;
    --) shift; break ;;
    *) echo "gnome.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: gnome.sh [options] -- CMD [ARG...]" >&2; exit 2; }
PY=/usr/bin/python3
need() { local m=(); for b in gnome-shell Xwayland gdbus dbus-run-session; do command -v "$b" >/dev/null || m+=("$b"); done
  $PY -c 'import dbusmock, gi' 2>/dev/null || m+=(python3-dbusmock/python3-gi)
  [ "$APPIND" = 1 ] && [ ! -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ] && m+=(gnome-shell-extension-appindicator)
  [ ${#m[@]} = 0 ] || { echo "gnome.sh: SKIP, missing: ${m[*]}" >&2; exit 77; }; }
need
T0=$(date +%s.%N)
W=$(mktemp -d /tmp/rig-gnome.XXXXXX)
mkdir -p "$W"/run "$W"/home "$W"/cfg "$W"/data/gnome-shell/extensions "$W"/cache "$W"/out
[ -n "$DATA" ] && cp -r "$DATA"/. "$W"/data/
chmod 700 "$W"/run
SYSPID= LOGPID= SESSPID= SHELLPID= INPID= CMDPID= DOGPID=

teardown() {
  trap - EXIT INT TERM HUP
  stop_limited
  if [ -n "$SHELLPID" ] && kill -0 "$SHELLPID" 2>/dev/null; then
    kill -TERM "$SHELLPID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$SHELLPID" 2>/dev/null || break; sleep 0.1; done
  fi
  # everything the session started kept dbus-run-session's process group (setsid below)
  [ -n "$SESSPID" ] && kill -TERM -- "-$SESSPID" 2>/dev/null
  [ -n "$INPID" ] && kill -TERM "$INPID" 2>/dev/null
  [ -n "$LOGPID" ] && kill -TERM "$LOGPID" 2>/dev/null
  [ -n "$SYSPID" ] && kill -TERM "$SYSPID" 2>/dev/null
  sleep 0.3
  [ -n "$SESSPID" ] && kill -KILL -- "-$SESSPID" 2>/dev/null
  # mutter leaves its X lock files behind when it is killed: remove the ones naming our shell
  if [ -n "$SHELLPID" ]; then
    for f in /tmp/.X*-lock; do
      [ -f "$f" ] && [ "$(tr -dc '0-9' < "$f")" = "$SHELLPID" ] && { n=${f#/tmp/.X}; n=${n%-lock}; rm -f "$f" "/tmp/.X11-unix/X$n"; }
    done
  fi
  keep_outputs
}
trap teardown EXIT
trap 'exit 130' INT TERM HUP

# --- private system bus with a mock logind (gnome-shell's LoginManager needs org.freedesktop.login1)
start_mock_system_bus

# --- extensions
EXTS=()
if [ "$UNSAFE" = 1 ]; then
  d="$W/data/gnome-shell/extensions/rig-helper@rig.local"; mkdir -p "$d"
  # GNOME 45 and later load extensions as ES modules, whose default export extends Extension
  major=$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
  echo '{"uuid":"rig-helper@rig.local","name":"rig helper","description":"unsafe mode for tests","shell-version":["'"${major:-43}"'"]}' > "$d/metadata.json"
  body='{ enable() { global.context.unsafe_mode = true; } disable() { global.context.unsafe_mode = false; } }'
  if [ "${major:-43}" -ge 45 ]; then
    printf '%s\n' "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';" \
      "export default class E extends Extension $body" > "$d/extension.js"
  else
    printf '%s\n' "class E $body" 'function init() { return new E(); }' > "$d/extension.js"
  fi
  EXTS+=("'rig-helper@rig.local'")
fi
[ "$APPIND" = 1 ] && EXTS+=("'ubuntu-appindicators@ubuntu.com'")
EXTLIST="[$(IFS=,; echo "${EXTS[*]-}")]"
touch "$W/data/gnome-shell/lock-warning-shown"   # no "Screen Lock disabled" banner

# --- the session: settings first (dconf on the private bus), then the shell
SW=${SIZE%x*} SH=${SIZE#*x}
ENV0=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 USER="$(id -un)"
      HOME="$W/home" XDG_RUNTIME_DIR="$W/run" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data"
      XDG_CACHE_HOME="$W/cache" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
      LIBGL_ALWAYS_SOFTWARE=1 DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" NO_AT_BRIDGE=1)
cat > "$W/session.sh" <<EOF
echo "\$DBUS_SESSION_BUS_ADDRESS" > "$W/bus.tmp" && mv "$W/bus.tmp" "$W/bus"
gsettings set org.gnome.desktop.interface enable-hot-corners false
gsettings set org.gnome.desktop.notifications show-banners $BANNERS
gsettings set org.gnome.shell welcome-dialog-last-shown-version '99.0'
gsettings set org.gnome.desktop.session idle-delay 0
gsettings set org.gnome.desktop.screensaver lock-enabled false
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "$EXTLIST"
exec gnome-shell --headless --wayland --virtual-monitor $SIZE --wayland-display wayland-0
EOF
setsid env -i "${ENV0[@]}" dbus-run-session -- bash "$W/session.sh" >"$W/shell.log" 2>&1 &
SESSPID=$!

fail() { log "not ready after $(elapsed)s: $*"; tail -n 30 "$W/shell.log" >&2; exit 90; }
for _ in $(seq 300); do [ -f "$W/bus" ] && break; sleep 0.1; done
[ -f "$W/bus" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS; DBUS_SESSION_BUS_ADDRESS=$(cat "$W/bus")
for _ in $(seq 600); do
  SHELLPID=$(pgrep -g "$SESSPID" -x gnome-shell | head -n 1)
  [ -n "$SHELLPID" ] && break; sleep 0.1
done
[ "$UNSAFE" = 1 ] && export RIG_GNOME_INPUT=eval   # input through Eval: no screen-sharing indicator
export XDG_RUNTIME_DIR="$W/run" WAYLAND_DISPLAY=wayland-0 RIG=gnome RIG_DIR="$W" RIG_OUT="$W/out" RIG_UTIL="$HERE/rigutil.py" \
       RIG_SCREEN_W=$SW RIG_SCREEN_H=$SH XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
       HOME="$W/home" XDG_CONFIG_HOME="$W/cfg" XDG_DATA_HOME="$W/data" XDG_CACHE_HOME="$W/cache"
# ready = the shell answers on the bus, Xwayland is up, and the start-up overview is closed
for _ in $(seq 600); do
  kill -0 "$SESSPID" 2>/dev/null || fail "session exited"
  ov=$($PY "$RIG_UTIL" gnome-prop OverviewActive 2>/dev/null) && grep -q 'Using public X11 display' "$W/shell.log" && break
  sleep 0.1
done
[ -n "${ov:-}" ] || fail "org.gnome.Shell not on the bus"
DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$W/shell.log" | head -n 1)
XAUTHORITY=$(ls "$W"/run/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
export DISPLAY XAUTHORITY
if [ "$UNSAFE" = 0 ]; then   # one long RemoteDesktop session serves all input (see rigutil.py gnome-input-server)
  setsid $PY "$RIG_UTIL" gnome-input-server "$W/input.sock" >"$W/input.log" 2>&1 &
  INPID=$!
  for _ in $(seq 100); do [ -S "$W/input.sock" ] && break; sleep 0.05; done
  [ -S "$W/input.sock" ] || fail "input server did not start"
  export RIG_GNOME_INPUT_SOCK="$W/input.sock"
fi
# The start-up animation opens the overview; Escape closes it. GNOME 48 may open it again when an Escape
# came before the animation ended: closed means closed for a second on end.
closed=0
for _ in $(seq 80); do
  if [ "$($PY "$RIG_UTIL" gnome-prop OverviewActive 2>/dev/null)" = False ]; then
    closed=$((closed + 1)); [ "$closed" -ge 4 ] && break
  else
    closed=0; $PY "$RIG_UTIL" gnome-key Escape >/dev/null 2>&1
  fi
  sleep 0.3
done
[ "$($PY "$RIG_UTIL" gnome-prop OverviewActive 2>/dev/null)" = False ] || fail "overview does not close"
if [ "$APPIND" = 1 ]; then   # the extension owns the watcher once it is enabled
  for _ in $(seq 100); do
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
      --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered \
      2>/dev/null | grep -q true && break; sleep 0.1
  done
fi
RIG_READY_SECS=$(elapsed); export RIG_READY_SECS
for v in DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_RUNTIME_DIR WAYLAND_DISPLAY DISPLAY XAUTHORITY RIG RIG_DIR RIG_OUT \
         RIG_UTIL RIG_SCREEN_W RIG_SCREEN_H RIG_GNOME_INPUT RIG_GNOME_INPUT_SOCK XDG_SESSION_TYPE XDG_CURRENT_DESKTOP HOME XDG_CONFIG_HOME \
         XDG_DATA_HOME XDG_CACHE_HOME; do
  [ -n "${!v+x}" ] && printf 'export %s=%q\n' "$v" "${!v}"
done > "$W/env.sh"   # `. $RIG_DIR/env.sh` from another shell joins the running rig
log "ready in ${RIG_READY_SECS}s (shell pid $SHELLPID, WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY, dir $W)"
run_limited "$@"
