#!/usr/bin/env bash
# Times the real solvane tool and Solvane app of a build folder ($1), each row beside a reference
# measured in the same run, printed through bench_rows.py (a missed goal makes the run fail):
# - `solvane --version` against `systemd-inhibit --version` (a C program on the same libsystemd; the
#   row is skipped where systemd is not installed);
# - spawn to the MCP "initialize" answer against a server made with the official MCP TypeScript SDK
#   (installed with npm into <build>/mcp-sdk on first use; the row is skipped, saying why, where node,
#   npm or the package is not to be had), and below it, for information, the floor: /bin/true started
#   the same way and waited for until its output closes, which is what starting any process costs here;
# - 1000 awake_status calls in one MCP session, each timed, against 1000 pings in that session, with
#   python3-dbusmock's logind (holding one lock) on a private system bus and a private session bus;
# - a forwarded keep_awake round trip (tool start to exit, the app already running, with a private
#   session bus) against its floor: a fresh process that writes a command to a temporary file,
#   renames it into an inbox and waits with inotify for the answer, which a peer watching the inbox
#   with inotify writes back the same way; and, for information, the round trip without a session
#   bus and both with inotify switched off (SOLVANE_INOTIFY=0: the wake is then the bus signal or the
#   app's 5-second tick, and the reply is found by the tool's 150 ms poll).
# Runs on a temporary home and mailbox, the offscreen platform and dry-run power actions, so the user's
# own app and buses are never involved.
set -euo pipefail
build=${1:-build/bench}
tool="$build/Solvane.app/Contents/MacOS/solvane"
app="$build/Solvane.app/Contents/MacOS/Solvane"
[[ -x "$tool" ]] || { echo "tool_bench: $tool is not built" >&2; exit 1; }
[[ -x "$app" ]] || { echo "tool_bench: $app is not built" >&2; exit 1; }

exec /usr/bin/python3 - "$tool" "$app" "$(realpath "$build")" "$(dirname "$(realpath "$0")")" <<'PY'
import json, os, shutil, signal, statistics, subprocess, sys, tempfile, time

tool, app, build = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, sys.argv[4])
import bench_rows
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

def median(samples):
    return statistics.median(samples)

def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]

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

def spawn_floor():
    # Started as initialize_run starts a server; the end of its output (it exits) stands for the answer.
    start = time.perf_counter()
    process = subprocess.Popen(["/bin/true"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdout.readline()
    elapsed = ms(time.perf_counter() - start)
    process.stdin.close()
    process.wait()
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

def alternating(runs, *measures):
    # Interleaved, so every side meets the same machine load.
    samples = [[] for _ in measures]
    for _ in range(runs):
        for measure, taken in zip(measures, samples):
            taken.append(measure())
    return samples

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

class PrivateBus:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stderr=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
    def close(self):
        self.process.terminate()
        self.process.wait()

def stop(process):
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()

def name_owned(address, name):
    asked = subprocess.run(["/usr/bin/dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                           capture_output=True, text=True)
    return "boolean true" in asked.stdout

class MockLogind:
    """python3-dbusmock's logind on a private system bus, with one idle lock held by systemd-inhibit."""
    def __init__(self):
        self.bus = PrivateBus()
        self.processes = []
        run_env = dict(env, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address)
        try:
            self.processes.append(subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                                                    "logind"], env=run_env, stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL))
            deadline = time.monotonic() + 20
            while not name_owned(self.bus.address, "org.freedesktop.login1"):
                if time.monotonic() > deadline or self.processes[0].poll() is not None:
                    raise RuntimeError("python3-dbusmock's logind did not start")
                time.sleep(0.05)
            self.processes.append(subprocess.Popen(["/usr/bin/systemd-inhibit", "--what=idle", "--who=solvane-bench",
                                                    "--why=measuring", "sleep", "600"], env=run_env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(0.3)
        except BaseException:
            self.close()
            raise
    def close(self):
        for process in reversed(self.processes):
            stop(process)
        self.bus.close()

def status_session(run_env, calls):
    """Per-call times of `calls` awake_status and `calls` ping requests, alternating, in one MCP session."""
    server = subprocess.Popen([tool, "mcp"], env=run_env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    server.stdin.write(request(0, "initialize", INITIALIZE))
    server.stdin.flush()
    server.stdout.readline()
    status = request(1, "tools/call", {"name": "awake_status", "arguments": {}})
    ping = request(2, "ping")
    statuses, pings = [], []
    for _ in range(calls):
        for message, times in ((status, statuses), (ping, pings)):
            start = time.perf_counter()
            server.stdin.write(message)
            server.stdin.flush()
            answer = server.stdout.readline()
            times.append(ms(time.perf_counter() - start))
            if b'"result"' not in answer or (message is status and b"solvane-bench" not in answer):
                raise RuntimeError(f"solvane mcp did not answer as expected: {answer[:300]!r}")
    server.stdin.close()
    server.wait()
    return statuses, pings

# The floor of a forwarded round trip: the peer answers each command that is renamed into the inbox
# by writing it back to the outbox under the same name, through a temporary file and a rename; the
# client is a fresh process that sends one command so and waits with inotify for its answer.
INOTIFY = r"""
import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
IN_MOVED_TO = 0x80
def watch(folder):
    fd = libc.inotify_init1(0)
    if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_MOVED_TO) < 0:
        raise OSError(ctypes.get_errno(), "inotify")
    return fd
def names(fd):
    data = os.read(fd, 65536)
    offset = 0
    while offset < len(data):
        _, _, _, length = struct.unpack_from("iIII", data, offset)
        yield data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
        offset += 16 + length
def put(folder, name, text):
    temporary = os.path.join(folder, "." + name)
    with open(temporary, "w") as f:
        f.write(text)
    os.rename(temporary, os.path.join(folder, name))
inbox, outbox = sys.argv[1], sys.argv[2]
"""
FLOOR_PEER = INOTIFY + r"""
fd = watch(inbox)
print("ready", flush=True)
while True:
    for name in names(fd):
        if name.startswith("."):
            continue
        path = os.path.join(inbox, name)
        with open(path) as f:
            command = f.read()
        os.remove(path)
        put(outbox, name, command)
"""
FLOOR_CLIENT = INOTIFY + r"""
fd = watch(outbox)
name = os.urandom(16).hex() + ".json"
put(inbox, name, '{"name": "keep_awake", "arguments": {"duration": "2h"}}')
answer = os.path.join(outbox, name)
while not os.path.exists(answer):
    list(names(fd))
with open(answer) as f:
    f.read()
os.remove(answer)
"""

def floor_round_trips(runs):
    folder = tempfile.mkdtemp(prefix="floor-", dir=root)
    inbox, outbox = os.path.join(folder, "in"), os.path.join(folder, "out")
    os.mkdir(inbox)
    os.mkdir(outbox)
    peer = subprocess.Popen(["/usr/bin/python3", "-c", FLOOR_PEER, inbox, outbox], env=env, stdout=subprocess.PIPE)
    try:
        peer.stdout.readline()
        command = ["/usr/bin/python3", "-c", FLOOR_CLIENT, inbox, outbox]
        timed_run(command)
        return [timed_run(command) for _ in range(runs)]
    finally:
        stop(peer)

def start_app(run_env):
    state = os.path.join(root, "mailbox", "state.json")
    if os.path.exists(state):
        os.remove(state)
    log = open(os.path.join(root, "app.log"), "a")
    process = subprocess.Popen([app], env=run_env, stdout=subprocess.DEVNULL, stderr=log)
    log.close()
    deadline = time.monotonic() + 20
    while not os.path.exists(state) and time.monotonic() < deadline and process.poll() is None:
        time.sleep(0.02)
    if process.poll() is not None or not os.path.exists(state):
        stop(process)
        raise RuntimeError("the app did not start")
    time.sleep(0.5)
    return process

def round_trip_env(bus_address, inotify):
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=bus_address)
    if not inotify:
        run_env["SOLVANE_INOTIFY"] = "0"
    return run_env

KEEP_AWAKE = [tool, "keep_awake", "--duration", "2h"]

def round_trips(bus_address, inotify, runs):
    run_env = round_trip_env(bus_address, inotify)
    process = start_app(run_env)
    try:
        timed_run(KEEP_AWAKE, run_env)
        return [timed_run(KEEP_AWAKE, run_env) for _ in range(runs)]
    finally:
        stop(process)

def ms_row(name, samples, reference=None, reference_name="", goal=None, goal_text=""):
    bench_rows.row(name, median(samples), "ms", reference=median(reference) if reference else None,
                   reference_name=reference_name, goal=goal, goal_text=goal_text)

try:
    timed_run([tool, "--version"])  # warm the page cache
    inhibit = shutil.which("systemd-inhibit", path=env["PATH"])
    if inhibit is None:
        bench_rows.skipped("solvane --version", "systemd-inhibit is not installed")
    else:
        timed_run([inhibit, "--version"])
        ours, theirs = alternating(100, lambda: timed_run([tool, "--version"]),
                                   lambda: timed_run([inhibit, "--version"]))
        ms_row("solvane --version", ours, theirs, "systemd-inhibit --version",
               lambda ratio, value: ratio <= 0.8, "<= 0.8x")

    sdk, about = sdk_server()
    serve = [tool, "mcp"]
    initialize_run(serve)  # warm the page cache
    spawn_floor()
    if sdk is None:
        bench_rows.skipped("solvane mcp: spawn to initialize answered", about)
        ours, floor = alternating(20, lambda: initialize_run(serve), spawn_floor)
    else:
        initialize_run(sdk)
        ours, theirs, floor = alternating(20, lambda: initialize_run(serve), lambda: initialize_run(sdk),
                                          spawn_floor)
        ms_row("solvane mcp: spawn to initialize answered", ours, theirs, "TypeScript SDK server",
               lambda ratio, value: ratio <= 0.01, "<= 0.01x")
        print(f"  (reference: {about})")
    ms_row("  the floor: /bin/true started the same way", floor, ours, "solvane mcp")
    ms_row("1000 tools/list in one session", [list_session() for _ in range(5)])

    if not os.path.exists("/usr/bin/systemd-inhibit") or subprocess.run(
            ["/usr/bin/python3", "-c", "import dbusmock"], capture_output=True).returncode != 0:
        bench_rows.skipped("MCP awake_status", "python3-dbusmock or systemd-inhibit is not installed")
    else:
        logind, session = MockLogind(), PrivateBus()
        try:
            run_env = dict(env, DBUS_SYSTEM_BUS_ADDRESS=logind.bus.address, DBUS_SESSION_BUS_ADDRESS=session.address)
            statuses, pings = status_session(run_env, 1000)
        finally:
            session.close()
            logind.close()
        bench_rows.row("MCP awake_status, 1000 in one session: p50", percentile(statuses, 0.5), "ms",
                       reference=percentile(pings, 0.5), reference_name="ping p50, same session",
                       goal=lambda ratio, value: value <= 1.0, goal_text="<= 1 ms")
        bench_rows.row("MCP awake_status, 1000 in one session: p99", percentile(statuses, 0.99), "ms",
                       reference=percentile(pings, 0.99), reference_name="ping p99, same session",
                       goal=lambda ratio, value: value <= 5.0, goal_text="<= 5 ms")

    floor = floor_round_trips(25)
    bus = PrivateBus()
    try:
        quick = round_trips(bus.address, True, 25)
        ms_row("keep_awake round trip, app running, session bus", quick, floor,
               "fresh python3 + inotify peer", lambda ratio, value: ratio <= 2.0, "<= 2x")
        ms_row("  the same with inotify off", round_trips(bus.address, False, 15), quick, "inotify on")
        ms_row("  the same without a session bus", round_trips(no_bus, True, 25), quick, "with one")
    finally:
        bus.close()
finally:
    shutil.rmtree(root, ignore_errors=True)
sys.exit(bench_rows.status())
PY
