#!/usr/bin/env bash
# The app of a build folder ($1) from its start to its tray icon registered with the tray host, and its
# proportional memory (PSS) once it idles, each beside the minimal Qt tray program (bench/minimal_tray.cpp)
# measured in the same run on the same private desktop (bench/desktop_stand_in.py). Medians of
# alternating runs (7, or SOLVANE_START_RUNS), each program on a fresh home.
set -euo pipefail
build=${1:-build/bench}
app="$build/Solvane.app/Contents/MacOS/Solvane"
reference="$build/bench/minimal_tray"
for program in "$app" "$reference"; do
  [[ -x "$program" ]] || { echo "app_start_bench: $program is not built" >&2; exit 1; }
done

exec /usr/bin/python3 - "$app" "$reference" "${SOLVANE_START_RUNS:-7}" "$(dirname "$0")" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

app, reference, runs, here = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
sys.path.insert(0, here)
import bench_rows, desktop_stand_in

def pss_mb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    return 0.0

def settled(process, seconds=2.0, limit=20.0):
    """Waits until the process has used no CPU for `seconds`."""
    deadline, last, quiet_since = time.monotonic() + limit, None, time.monotonic()
    while time.monotonic() < deadline and process.poll() is None:
        with open(f"/proc/{process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        now = int(fields[11]) + int(fields[12])
        if now != last:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since >= seconds:
            return
        time.sleep(0.1)

def run(program):
    """(seconds from spawn to the first tray icon registered, PSS in MB once idle)."""
    root = tempfile.mkdtemp(prefix="solvane-start-")
    try:
        with desktop_stand_in.Desktop(root) as desktop:
            start = time.monotonic()
            process = subprocess.Popen([program], env=desktop.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                registered = desktop.wait_for_icon(1)
                if registered is None:
                    raise RuntimeError(f"{program} showed no tray icon within 30 s")
                settled(process)
                return registered - start, pss_mb(process.pid)
            finally:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
    finally:
        shutil.rmtree(root, ignore_errors=True)

try:
    results = {"app": [], "reference": []}
    for _ in range(runs):
        results["reference"].append(run(reference))
        results["app"].append(run(app))
except desktop_stand_in.Unavailable as missing:
    bench_rows.skipped("app start to tray icon", str(missing))
    sys.exit(0)

def median(name, index):
    return statistics.median(r[index] for r in results[name])

bench_rows.row("app start to tray icon registered", 1000 * median("app", 0), "ms",
               reference=1000 * median("reference", 0), reference_name="minimal Qt tray program",
               goal=lambda ratio, value: ratio <= 1.5, goal_text="<= 1.5x")
bench_rows.row("app PSS once idle", median("app", 1), "MB",
               reference=median("reference", 1), reference_name="minimal Qt tray program",
               goal=lambda ratio, value: ratio <= 2.0, goal_text="<= 2x")
sys.exit(bench_rows.status())
PY
