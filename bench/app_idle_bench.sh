#!/usr/bin/env bash
# Measures the idle app of a build folder ($1): starts Solvane on the offscreen platform with a
# temporary home, mailbox and XDG folders, dry-run power actions and no reachable D-Bus, waits for it
# to settle, then samples its CPU time and resident memory from /proc over a window (60 s, or
# SOLVANE_IDLE_SECONDS) and reports CPU % of one core and peak RSS against the targets.
set -euo pipefail
build=${1:-build/bench}
app="$build/Solvane.app/Contents/MacOS/Solvane"
[[ -x "$app" ]] || { echo "app_idle_bench: $app is not built" >&2; exit 1; }

exec /usr/bin/python3 - "$app" "${SOLVANE_IDLE_SECONDS:-60}" <<'PY'
import os, shutil, signal, subprocess, sys, tempfile, time

app, window = sys.argv[1], float(sys.argv[2])
cpu_target, rss_target = 0.05, 60.0  # % of one core, MB
root = tempfile.mkdtemp(prefix="solvane-idle-")
env = {
    "PATH": "/usr/bin:/bin", "HOME": root, "LANG": os.environ.get("LANG", "C.UTF-8"),
    "QT_QPA_PLATFORM": "offscreen",
    "XDG_DATA_HOME": root + "/data", "XDG_STATE_HOME": root + "/state", "XDG_CONFIG_HOME": root + "/config",
    "XDG_CACHE_HOME": root + "/cache", "XDG_RUNTIME_DIR": root + "/runtime", "XDG_DATA_DIRS": root + "/share",
    "XDG_CONFIG_DIRS": root + "/etc", "ORVENT_HOME": root + "/mailbox", "ORVENT_DRY_RUN": "1",
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + root + "/no-bus",
    "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + root + "/no-bus",
}
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
ticks = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime

def main_thread_seconds(pid):
    # Nanoseconds on the CPU, finer than the clock ticks above; the GUI thread runs the timers.
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9

def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0

def verdict(value, target):
    return "ok" if value <= target else "OVER TARGET"

status = 0
try:
    # A file rather than a pipe: an unread pipe that fills up would stall the app and hide its cost.
    log = open(os.path.join(root, "app.log"), "w+")
    process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        # Start-up is done once the first tick has written the state file and the welcome panel has
        # been drawn: the CPU time then stays put for a few seconds.
        state = os.path.join(root, "mailbox", "state.json")
        deadline = time.monotonic() + 20
        while not os.path.exists(state) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.05)
        quiet, last = 0, -1.0
        while quiet < 6 and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.5)
            now = cpu_seconds(process.pid)
            quiet, last = (quiet + 1 if now == last else 0), now
        if process.poll() is not None:
            log.seek(0)
            print(f"app_idle_bench: the app ended during start-up ({process.returncode}):\n{log.read()}")
            sys.exit(1)
        pid = process.pid
        start_cpu, start_main, start = cpu_seconds(pid), main_thread_seconds(pid), time.monotonic()
        peak = rss_mb(pid)
        while time.monotonic() - start < window:
            time.sleep(1)
            if process.poll() is not None:
                print(f"app_idle_bench: the app ended while idle ({process.returncode})")
                sys.exit(1)
            peak = max(peak, rss_mb(pid))
        used, elapsed = cpu_seconds(pid) - start_cpu, time.monotonic() - start
        main = main_thread_seconds(pid) - start_main
        cpu = 100 * used / elapsed
        print(f"{'idle app CPU over ' + format(elapsed, '.0f') + ' s':<44} {cpu:8.3f} %  of one core "
              f"({used * 1000:.0f} ms in {1000 / ticks:.0f} ms ticks; target {cpu_target:g} %)  "
              f"{verdict(cpu, cpu_target)}")
        print(f"{'  of which the GUI thread (exact)':<44} {100 * main / elapsed:8.4f} %  ({main * 1000:.2f} ms)")
        print(f"{'idle app peak resident memory':<44} {peak:8.1f} MB (target {rss_target:g} MB)  "
              f"{verdict(peak, rss_target)}")
        if cpu > cpu_target or peak > rss_target:
            status = 1
    finally:
        log.close()
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
finally:
    shutil.rmtree(root, ignore_errors=True)
sys.exit(status)
PY
