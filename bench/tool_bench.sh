#!/usr/bin/env bash
# Times the real solvane tool and Solvane app of a build folder ($1) and prints medians, each beside a
# reference measured in the same run, with their ratio:
# - `solvane --version` against `systemd-inhibit --version` (a C program on the same libsystemd; the
#   row is skipped where systemd is not installed);
# - spawn to the MCP "initialize" answer against a server made with the official MCP TypeScript SDK
#   (installed with npm into <build>/mcp-sdk on first use; the row is skipped, saying why, where node,
#   npm or the package is not to be had), and 1000 tools/list requests in one session;
# - a keep_awake round trip (tool start to exit) with the app already running, with a private session
#   bus and without one, against the same with inotify switched off in both programs
#   (SOLVANE_INOTIFY=0: the wake is then the bus signal or the app's 5-second tick, and the reply is
#   found by the tool's 150 ms poll).
# Runs on a temporary home and mailbox, the offscreen platform and dry-run power actions, so the user's
# own app and buses are never involved.
set -euo pipefail
build=${1:-build/bench}
tool="$build/Solvane.app/Contents/MacOS/solvane"
app="$build/Solvane.app/Contents/MacOS/Solvane"
[[ -x "$tool" ]] || { echo "tool_bench: $tool is not built" >&2; exit 1; }
[[ -x "$app" ]] || { echo "tool_bench: $app is not built" >&2; exit 1; }

exec /usr/bin/python3 - "$tool" "$app" "$(realpath "$build")" <<'PY'
import json, os, shutil, signal, statistics, subprocess, sys, tempfile, time

tool, app, build = sys.argv[1], sys.argv[2], sys.argv[3]
root = tempfile.mkdtemp(prefix="solvane-bench-")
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
# The app has been welcomed before: no welcome panel at its start.
os.makedirs(root + "/config/com.fennick.solvane")
with open(root + "/config/com.fennick.solvane/Solvane.conf", "w") as f:
    f.write("[General]\nwelcomed=true\n")

INITIALIZE = {"protocolVersion": "2025-06-18", "capabilities": {},
              "clientInfo": {"name": "solvane-bench", "version": "1.0.0"}}

def ms(seconds):
    return seconds * 1000.0

def line(name, value):
    print(f"{name:<60} {value}")

def median(samples):
    return statistics.median(samples)

def verdict(good):
    return "ok" if good else "OVER TARGET"

def request(id, method, params=None):
    message = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        message["params"] = params
    return (json.dumps(message) + "\n").encode()

def timed_run(command, run_env=env):
    start = time.perf_counter()
    subprocess.run(command, env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return ms(time.perf_counter() - start)

def initialize_run(command):
    start = time.perf_counter()
    server = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    server.stdin.write(request(1, "initialize", INITIALIZE))
    server.stdin.flush()
    answer = server.stdout.readline()
    elapsed = ms(time.perf_counter() - start)
    server.stdin.close()
    server.wait()
    if b'"result"' not in answer:
        raise RuntimeError(f"{command[0]} did not answer initialize: {answer[:200]!r}")
    return elapsed

def list_session():
    server = subprocess.Popen([tool, "mcp"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdin.write(request(0, "initialize", INITIALIZE))
    server.stdin.flush()
    server.stdout.readline()
    message = request(1, "tools/list")
    start = time.perf_counter()
    for _ in range(1000):
        server.stdin.write(message)
        server.stdin.flush()
        server.stdout.readline()
    elapsed = ms(time.perf_counter() - start)
    server.stdin.close()
    server.wait()
    return elapsed

def alternating(first, second, runs):
    # Interleaved, so both sides meet the same machine load.
    a, b = [], []
    for _ in range(runs):
        a.append(first())
        b.append(second())
    return a, b

SDK_SERVER = """
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
const server = new McpServer({ name: "sdk-reference", version: "1.0.0" });
await server.connect(new StdioServerTransport());
"""

def sdk_server():
    node, npm = shutil.which("node"), shutil.which("npm")
    if not node or not npm:
        return None, "node or npm is not installed"
    folder = os.path.join(build, "mcp-sdk")
    package = os.path.join(folder, "node_modules", "@modelcontextprotocol", "sdk", "package.json")
    if not os.path.exists(package):
        os.makedirs(folder, exist_ok=True)
        try:
            installed = subprocess.run([npm, "install", "--prefix", folder, "--no-audit", "--no-fund", "--silent",
                                        "@modelcontextprotocol/sdk"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, timeout=600)
        except subprocess.TimeoutExpired:
            return None, "npm did not install @modelcontextprotocol/sdk within 10 minutes"
        if installed.returncode != 0 or not os.path.exists(package):
            return None, "npm could not install @modelcontextprotocol/sdk"
    script = os.path.join(folder, "server.mjs")
    with open(script, "w") as f:
        f.write(SDK_SERVER)
    with open(package) as f:
        version = json.load(f).get("version", "?")
    return [node, script], f"@modelcontextprotocol/sdk {version}, node {subprocess.run([node, '--version'], capture_output=True, text=True).stdout.strip()}"

class SessionBus:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stderr=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
    def close(self):
        self.process.terminate()
        self.process.wait()

def round_trips(bus_address, inotify, runs):
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=bus_address)
    if not inotify:
        run_env["SOLVANE_INOTIFY"] = "0"
    state = os.path.join(root, "mailbox", "state.json")
    if os.path.exists(state):
        os.remove(state)
    log = open(os.path.join(root, "app.log"), "a")
    process = subprocess.Popen([app], env=run_env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        deadline = time.monotonic() + 20
        while not os.path.exists(state) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.02)
        if process.poll() is not None or not os.path.exists(state):
            raise RuntimeError("the app did not start")
        time.sleep(0.5)
        command = [tool, "keep_awake", "--duration", "2h"]
        timed_run(command, run_env)
        return [timed_run(command, run_env) for _ in range(runs)]
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()

try:
    timed_run([tool, "--version"])  # warm the page cache
    inhibit = shutil.which("systemd-inhibit", path=env["PATH"])
    if inhibit is None:
        line("solvane --version", f"median {median([timed_run([tool, '--version']) for _ in range(50)]):7.2f} ms")
        line("  systemd-inhibit --version (reference)", "skipped: systemd-inhibit is not installed")
    else:
        timed_run([inhibit, "--version"])
        ours, theirs = alternating(lambda: timed_run([tool, "--version"]),
                                   lambda: timed_run([inhibit, "--version"]), 50)
        ratio = median(ours) / median(theirs)
        line("solvane --version", f"median {median(ours):7.2f} ms")
        line("  systemd-inhibit --version (reference)", f"median {median(theirs):7.2f} ms")
        line("  ratio solvane / systemd-inhibit", f"{ratio:7.2f}     (target <= 1.0)  {verdict(ratio <= 1.0)}")

    ours = [initialize_run([tool, "mcp"]) for _ in range(30)]
    line("solvane mcp: spawn to initialize answered", f"median {median(ours):7.2f} ms")
    sdk, about = sdk_server()
    if sdk is None:
        line("  MCP TypeScript SDK server (reference)", f"skipped: {about}")
    else:
        initialize_run(sdk)  # warm the page cache
        ours, theirs = alternating(lambda: initialize_run([tool, "mcp"]), lambda: initialize_run(sdk), 20)
        sooner = median(theirs) / median(ours)
        line(f"  MCP TypeScript SDK server (reference)", f"median {median(theirs):7.2f} ms  ({about})")
        line("  solvane answers sooner by", f"{sooner:7.1f}x    (target >= 50x)  {verdict(sooner >= 50)}")
    line("1000 tools/list in one session", f"median {median([list_session() for _ in range(5)]):7.2f} ms  (target 50 ms)")

    bus = SessionBus()
    try:
        for name, address, runs, reference_runs in (("with a session bus", bus.address, 25, 15),
                                                     ("without a session bus", no_bus, 25, 5)):
            quick = round_trips(address, True, runs)
            slow = round_trips(address, False, reference_runs)
            line(f"keep_awake round trip, app running, {name}",
                 f"median {median(quick):7.2f} ms  (target 30 ms)  {verdict(median(quick) <= 30)}")
            line("  the same with inotify off (reference)", f"median {median(slow):7.2f} ms")
            line("  ratio with / without inotify", f"{median(quick) / median(slow):7.3f}")
    finally:
        bus.close()
finally:
    shutil.rmtree(root, ignore_errors=True)
PY
