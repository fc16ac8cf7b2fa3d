#!/usr/bin/env bash
# Times `solvane hook` of a build folder ($1) as an AI client's hook runs it: spawn, the event on
# standard input, exit. Goal: within 50 ms (median), whether the app runs (the event goes into its
# inbox) or not (an end of turn is dropped with a log line). The reference is spawning /bin/true, the
# least any hook costs its client. Runs on a temporary home and mailbox, the offscreen platform and
# dry-run power actions, with no reachable bus, so the user's own app is never involved.
set -euo pipefail
build=${1:-build/bench}
tool="$build/Solvane.app/Contents/MacOS/solvane"
app="$build/Solvane.app/Contents/MacOS/Solvane"
[[ -x "$tool" ]] || { echo "hook_bench: $tool is not built" >&2; exit 1; }
[[ -x "$app" ]] || { echo "hook_bench: $app is not built" >&2; exit 1; }

exec /usr/bin/python3 - "$tool" "$app" "$(cd "$(dirname "$0")" && pwd)" <<'PY'
import json, os, shutil, statistics, subprocess, sys, tempfile, time

tool, app, bench = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, bench)
import bench_rows

runs = 40
goal_ms = 50.0
root = tempfile.mkdtemp(prefix="solvane-hook-bench-")
no_bus = "unix:path=" + root + "/no-bus"
env = {
    "PATH": "/usr/bin:/bin", "HOME": root, "LANG": os.environ.get("LANG", "C.UTF-8"),
    "XDG_DATA_HOME": root + "/data", "XDG_STATE_HOME": root + "/state", "XDG_CONFIG_HOME": root + "/config",
    "XDG_CACHE_HOME": root + "/cache", "XDG_RUNTIME_DIR": root + "/runtime", "XDG_DATA_DIRS": root + "/share",
    "XDG_CONFIG_DIRS": root + "/etc", "ORVENT_HOME": root + "/mailbox", "ORVENT_DRY_RUN": "1",
    "QT_QPA_PLATFORM": "offscreen",
    "DBUS_SESSION_BUS_ADDRESS": no_bus, "DBUS_SYSTEM_BUS_ADDRESS": no_bus,
}
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(root + "/config/com.fennick.solvane")
with open(root + "/config/com.fennick.solvane/Solvane.conf", "w") as f:
    f.write("[General]\nwelcomed=true\n")

def event(name):
    # As Claude Code writes it (its hooks reference).
    return json.dumps({"session_id": "4f1c9a2e-7b3d-4e51-9c0a-2d8e6f1b3a57",
                       "transcript_path": root + "/transcript.jsonl", "cwd": root,
                       "permission_mode": "default", "hook_event_name": name,
                       "tool_name": "Bash", "tool_input": {"command": "make test"}}).encode()

def median_ms(command, data=b""):
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, input=data, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        samples.append((time.perf_counter() - start) * 1000.0)
        if done.returncode != 0 or done.stdout:
            print(f"hook_bench: {command} exited {done.returncode} printing {done.stdout!r}")
            sys.exit(1)
    return statistics.median(samples)

within = lambda ratio, value: value <= goal_ms
process = None
try:
    spawn = median_ms(["/bin/true"])
    bench_rows.row("solvane hook, no app (Stop dropped) p50", median_ms([tool, "hook", "claude-code"], event("Stop")),
                   "ms", reference=spawn, reference_name="spawn /bin/true", goal=within, goal_text="<= 50 ms")

    log = open(os.path.join(root, "app.log"), "w+")
    process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=log)
    state = os.path.join(root, "mailbox", "state.json")
    deadline = time.monotonic() + 20
    while not os.path.exists(state) and time.monotonic() < deadline and process.poll() is None:
        time.sleep(0.05)
    if process.poll() is not None or not os.path.exists(state):
        bench_rows.skipped("solvane hook, app running p50", "the app did not come up")
    else:
        bench_rows.row("solvane hook, app running (PreToolUse) p50",
                       median_ms([tool, "hook", "claude-code"], event("PreToolUse")), "ms", reference=spawn,
                       reference_name="spawn /bin/true", goal=within, goal_text="<= 50 ms")
finally:
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    shutil.rmtree(root, ignore_errors=True)
sys.exit(bench_rows.status())
PY
