# Sourced by the rigs (sway.sh, gnome.sh), which keep their work in the folder $W and began at $T0.

log() { echo "$(basename "$0"): $*" >&2; }
# Seconds since the rig began.
elapsed() { echo "$(date +%s.%N) $T0" | awk '{printf "%.1f", $1-$2}'; }

# A private system bus with python3-dbusmock's logind on it, open to every user (sway's throwaway user
# takes the app's holds there too). Sets SYSPID and LOGPID for the teardown and exports
# DBUS_SYSTEM_BUS_ADDRESS.
start_mock_system_bus() {
  cat > "$W/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>custom</type><listen>unix:path=$W/system_bus_socket</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
  setsid dbus-daemon --config-file="$W/system.conf" --nofork --nopidfile >"$W/sysbus.log" 2>&1 &
  SYSPID=$!
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$W/system_bus_socket"
  for _ in $(seq 100); do [ -S "$W/system_bus_socket" ] && break; sleep 0.05; done
  setsid /usr/bin/python3 -m dbusmock --system --template logind >"$W/logind.log" 2>&1 &
  LOGPID=$!
  for _ in $(seq 100); do
    gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
      --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
}

# The last step of a teardown: this run's pictures and logs replace the last run's in $OUTDIR (when
# given), and the work folder goes unless --keep asked for it.
keep_outputs() {
  if [ -n "$OUTDIR" ]; then
    mkdir -p "$OUTDIR" && rm -f "$OUTDIR"/*.png "$OUTDIR"/*.log "$W"/out/.polled.png
    cp -r "$W"/out/. "$OUTDIR"/ && chown -R "$(id -u):$(id -g)" "$OUTDIR"
  fi
  if [ "$KEEP" = 1 ]; then log "kept $W"; else rm -rf "$W"; fi
}

# Runs the rig's command in a process group of its own (whatever it leaves running is ended with the
# rig) and ends it after $LIMIT seconds; exits with its status, 124 when it had to be ended. Sets
# CMDPID and DOGPID for the teardown.
run_limited() {
  setsid "$@" &
  CMDPID=$!
  setsid bash -c 'sleep "$1"; touch "$2/timed-out"; echo "$4: CMD still runs after $1 s: ending it" >&2
    kill -TERM -- "-$3"' dog "$LIMIT" "$W" "$CMDPID" "$(basename "$0")" &
  DOGPID=$!
  wait "$CMDPID"
  local rc=$?
  [ -f "$W/timed-out" ] && rc=124
  exit $rc
}

# The first step of a teardown: the watchdog and the command's process group that run_limited started
# end (TERM, then KILL after 3 s).
stop_limited() {
  [ -n "$DOGPID" ] && kill -TERM -- "-$DOGPID" 2>/dev/null
  if [ -n "$CMDPID" ]; then
    kill -TERM -- "-$CMDPID" 2>/dev/null
    for _ in $(seq 30); do kill -0 -- "-$CMDPID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$CMDPID" 2>/dev/null
  fi
  return 0
}
