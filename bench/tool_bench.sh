#!/usr/bin/env bash
# Times the real solvane executable of a build folder ($1) and prints medians: the version print
# (with its English re-execution), spawn to the "initialize" answer, 1000 tools/list requests in one
# MCP session, and a keep_awake round trip through a running stand-in app (the engine's test host).
# Runs on a temporary mailbox with no reachable D-Bus, so the user's own app is never involved.
set -euo pipefail
build=${1:-build/bench}
tool="$build/Solvane.app/Contents/MacOS/solvane"
host=$(find "$build" -type f -name solvane_test_host -perm -u+x | head -n 1)
[[ -x "$tool" ]] || { echo "tool_bench: $tool is not built" >&2; exit 1; }
[[ -n "$host" ]] || { echo "tool_bench: the test host is not built" >&2; exit 1; }

exec /usr/bin/python3 - "$tool" "$host" <<'PY'
import json, os, shutil, signal, statistics, subprocess, sys, tempfile, time

tool, host = sys.argv[1], sys.argv[2]
root = tempfile.mkdtemp(prefix="solvane-bench-")
env = {
    "PATH": "/usr/bin:/bin", "HOME": root, "LANG": os.environ.get("LANG", "C.UTF-8"),
    "XDG_DATA_HOME": root + "/data", "XDG_STATE_HOME": root + "/state", "XDG_CONFIG_HOME": root + "/config",
    "XDG_DATA_DIRS": root + "/share", "ORVENT_HOME": root + "/mailbox", "ORVENT_DRY_RUN": "1",
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + root + "/no-bus",
    "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + root + "/no-bus",
}

def ms(seconds):
    return seconds * 1000.0

def report(name, samples, target):
    median = statistics.median(samples)
    verdict = "ok" if median <= target else "OVER TARGET"
    print(f"{name:<44} median {median:8.2f} ms  (target {target:g} ms, {len(samples)} runs)  {verdict}")

def request(id, method, params=None):
    message = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        message["params"] = params
    return (json.dumps(message) + "\n").encode()

def version_run():
    start = time.perf_counter()
    subprocess.run([tool, "--version"], env=env, stdout=subprocess.DEVNULL, check=True)
    return ms(time.perf_counter() - start)

def initialize_run():
    start = time.perf_counter()
    server = subprocess.Popen([tool, "mcp"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdin.write(request(1, "initialize", {"protocolVersion": "2025-06-18"}))
    server.stdin.flush()
    server.stdout.readline()
    elapsed = ms(time.perf_counter() - start)
    server.stdin.close()
    server.wait()
    return elapsed

def list_session():
    server = subprocess.Popen([tool, "mcp"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdin.write(request(0, "initialize"))
    server.stdin.flush()
    server.stdout.readline()
    line = request(1, "tools/list")
    start = time.perf_counter()
    for _ in range(1000):
        server.stdin.write(line)
        server.stdin.flush()
        server.stdout.readline()
    elapsed = ms(time.perf_counter() - start)
    server.stdin.close()
    server.wait()
    return elapsed

def keep_awake_run():
    start = time.perf_counter()
    subprocess.run([tool, "keep_awake", "--duration", "2h"], env=env, stdout=subprocess.DEVNULL, check=True)
    return ms(time.perf_counter() - start)

try:
    version_run()  # warm the page cache
    report("solvane --version (with re-execution)", [version_run() for _ in range(50)], 5)
    report("spawn to initialize answered", [initialize_run() for _ in range(50)], 10)
    report("1000 tools/list in one session", [list_session() for _ in range(5)], 50)

    app = subprocess.Popen([host], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        state = os.path.join(root, "mailbox", "state.json")
        deadline = time.monotonic() + 10
        while not os.path.exists(state) and time.monotonic() < deadline:
            time.sleep(0.02)
        report("keep_awake round trip via the running app", [keep_awake_run() for _ in range(15)], 200)
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait()
finally:
    shutil.rmtree(root, ignore_errors=True)
PY
