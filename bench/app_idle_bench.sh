#!/usr/bin/env bash
# The idle app of a build folder ($1) on a private desktop (bench/desktop_stand_in.py: a virtual X server,
# its own buses, logind and a tray host), with dry-run power actions: one copy with a session running
# (keep_awake --duration 2h, its hold granted) and one with none, beside the minimal Qt tray program
# (bench/minimal_tray.cpp) and the same with a 5-second timer that does nothing (the floor of a ticking
# program on this machine), all four idling over the same window (60 s, or SOLVANE_IDLE_SECONDS). CPU is
# the exact time on the CPU of all threads, a wake-up one voluntary switch of any thread.
set -euo pipefail
build=${1:-build/bench}
app="$build/Solvane.app/Contents/MacOS/Solvane"
tool="$build/Solvane.app/Contents/MacOS/solvane"
reference="$build/bench/minimal_tray"
for program in "$app" "$tool" "$reference"; do
  [[ -x "$program" ]] || { echo "app_idle_bench: $program is not built" >&2; exit 1; }
done

exec /usr/bin/python3 - "$app" "$tool" "$reference" "${SOLVANE_IDLE_SECONDS:-60}" "$(dirname "$0")" <<'PY'
import os, shutil, signal, subprocess, sys, tempfile, time

app, tool, reference, window, here = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
sys.path.insert(0, here)
import bench_rows, desktop_stand_in

TICK = 5.0  # the app's tick, seconds

def threads(pid):
    return os.listdir(f"/proc/{pid}/task")

def per_thread(pid):
    """{thread: (nanoseconds on the CPU, voluntary switches)}."""
    found = {}
    for tid in threads(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches:"))
            found[tid] = (cpu, switches)
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            pass  # a thread that ended meanwhile
    return found

class Usage:
    """CPU and wake-ups of all threads since the first look, threads that came and went included (up to
    their last look, a second before they ended)."""
    def __init__(self, pid):
        self.pid, self.first, self.last = pid, per_thread(pid), {}
        self.look()

    def look(self):
        for tid, value in per_thread(self.pid).items():
            self.last[tid] = value

    def total(self):
        cpu = sum(v[0] - self.first.get(t, (0, 0))[0] for t, v in self.last.items())
        wakes = sum(v[1] - self.first.get(t, (0, 0))[1] for t, v in self.last.items())
        return cpu, wakes

def sample(pid):
    return tuple(map(sum, zip(*per_thread(pid).values()))) or (0, 0)

def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0

def settle(process, seconds=3.0, limit=30.0):
    """Waits until the process has used no CPU for `seconds` (start-up done), at most `limit`."""
    deadline, last, quiet_since = time.monotonic() + limit, None, time.monotonic()
    while time.monotonic() < deadline and process.poll() is None:
        now = sample(process.pid)[0]
        if now != last:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since >= seconds:
            return
        time.sleep(0.25)

roots, desktops, processes = [], [], {}
status = 0
try:
    try:
        for name in ("session", "none", "reference", "floor"):
            root = tempfile.mkdtemp(prefix="solvane-idle-")
            roots.append(root)
            desktops.append(desktop_stand_in.Desktop(root))
    except desktop_stand_in.Unavailable as missing:
        bench_rows.skipped("idle app", str(missing))
        sys.exit(0)
    logs = [open(os.path.join(root, "program.log"), "w+") for root in roots]
    commands = (("session", [app]), ("none", [app]), ("reference", [reference]), ("floor", [reference, "--tick"]))
    for (name, command), desktop, log in zip(commands, desktops, logs):
        processes[name] = subprocess.Popen(command, env=desktop.env, stdout=subprocess.DEVNULL, stderr=log)
    for desktop in desktops:
        if desktop.wait_for_icon(1) is None:
            print("app_idle_bench: a program showed no tray icon within 30 s")
            sys.exit(1)
    started = subprocess.run([tool, "keep_awake", "--duration", "2h"], env=desktops[0].env,
                             capture_output=True, text=True, timeout=30)
    if started.returncode != 0:
        print(f"app_idle_bench: keep_awake failed: {started.stdout}{started.stderr}")
        sys.exit(1)
    for process in processes.values():
        settle(process)
    usage = {name: Usage(p.pid) for name, p in processes.items()}
    peak = rss_mb(processes["session"].pid)
    start = time.monotonic()
    while time.monotonic() - start < window:
        time.sleep(1)
        for name, process in processes.items():
            if process.poll() is not None:
                print(f"app_idle_bench: {name} ended while idle ({process.returncode})")
                sys.exit(1)
            usage[name].look()
        peak = max(peak, rss_mb(processes["session"].pid))
    elapsed = time.monotonic() - start
    totals = {name: usage[name].total() for name in processes}
    cpu = {n: 100 * totals[n][0] / 1e9 / elapsed for n in processes}
    wakes = {n: 60 * totals[n][1] / elapsed for n in processes}
    count = {n: len(threads(p.pid)) for n, p in processes.items()}

    ref = f"minimal tray, {count['reference']} threads"
    floor = "minimal tray, 5 s timer"
    bench_rows.row(f"idle app CPU, session running ({count['session']} threads)", cpu["session"], "%",
                   reference=cpu["floor"], reference_name=floor,
                   goal=lambda ratio, value: value <= 0.02, goal_text="<= 0.02 %")
    bench_rows.row("idle app wake-ups a minute, session running", wakes["session"], "/min",
                   reference=wakes["floor"], reference_name=floor,
                   goal=lambda ratio, value: value <= 15, goal_text="<= 15")
    bench_rows.row(f"idle app CPU, no session ({count['none']} threads)", cpu["none"], "%",
                   reference=cpu["floor"], reference_name=floor)
    # The tick's own: one a tick, as many as the floor's.
    bench_rows.row("idle app wake-ups a minute, no session", wakes["none"], "/min",
                   reference=wakes["floor"], reference_name=floor,
                   goal=lambda ratio, value: value <= max(60 / TICK, wakes["floor"]) + 0.5,
                   goal_text="<= the tick's")
    bench_rows.row("minimal tray idle CPU (no timer)", cpu["reference"], "%")
    bench_rows.row("minimal tray idle wake-ups a minute (no timer)", wakes["reference"], "/min")
    bench_rows.row("idle app peak resident memory, session running", peak, "MB",
                   goal=lambda ratio, value: value <= 60, goal_text="<= 60 MB")
    status = bench_rows.status()
finally:
    for process in processes.values():
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    for desktop in desktops:
        desktop.close()
    for root in roots:
        shutil.rmtree(root, ignore_errors=True)
sys.exit(status)
PY
