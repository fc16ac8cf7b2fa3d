#!/usr/bin/env python3
"""The official MCP TypeScript SDK's client (npm package @modelcontextprotocol/sdk) against the real
`solvane mcp`: for each protocol version the SDK's client supports, it connects with that version,
lists the tools and calls every one (the SDK checks each structured result against the tool's
outputSchema), and, where the version defines them, lists and reads the resources and lists and gets
the prompts.

Usage: mcp_sdk_client_test.py <solvane tool> <test host> <build folder>
The SDK is installed with npm into <build folder>/mcp-sdk on first use (the benchmark shares it). The
test exits 77 (skipped), saying why, where node, npm or the package is not to be had. The app is the
test host, in a scratch bundle with a copy of the tool, on a scratch home and mailbox with dry-run
power actions, so the user's own app is never involved.
"""
import json, os, shutil, subprocess, sys, tempfile, time

tool, host, build = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


node, npm = shutil.which("node"), shutil.which("npm")
if not node or not npm:
    skip("node or npm is not installed")
folder = os.path.join(build, "mcp-sdk")
package = os.path.join(folder, "node_modules", "@modelcontextprotocol", "sdk", "package.json")
if not os.path.exists(package):
    os.makedirs(folder, exist_ok=True)
    try:
        installed = subprocess.run([npm, "install", "--prefix", folder, "--no-audit", "--no-fund", "--silent",
                                    "@modelcontextprotocol/sdk"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, timeout=600)
    except subprocess.TimeoutExpired:
        skip("npm did not install @modelcontextprotocol/sdk within 10 minutes")
    if installed.returncode != 0 or not os.path.exists(package):
        skip("npm could not install @modelcontextprotocol/sdk: " + installed.stderr.strip()[-300:])

CLIENT = r"""
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { SUPPORTED_PROTOCOL_VERSIONS } from "@modelcontextprotocol/sdk/types.js";

const [tool, environmentFile] = process.argv.slice(2);
const env = JSON.parse((await import("node:fs")).readFileSync(environmentFile, "utf8"));
// What each tool is called with: arguments that make it do its work.
const calls = {
  keep_awake: { duration: "2h", reason: "SDK client" },
  stop_keep_awake: {},
  awake_status: {},
  schedule_power: { action: "sleep", at: "2h" },
  cancel_schedule: {},
  battery_status: {},
};
const ours = ["2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"];
const newest = "2025-11-25";
let failed = false;
const fail = (text) => { console.log("FAIL " + text); failed = true; };

for (const version of SUPPORTED_PROTOCOL_VERSIONS) {
  const transport = new StdioClientTransport({ command: tool, args: ["mcp"], env, stderr: "inherit" });
  // The client always asks for its newest version; each run asks for one of the others instead.
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    if (message.method === "initialize") message = { ...message, params: { ...message.params, protocolVersion: version } };
    return send(message, options);
  };
  let negotiated;
  let receive;
  Object.defineProperty(transport, "onmessage", {
    get: () => receive,
    set: (handler) => {
      receive = (message, extra) => {
        if (message.result && message.result.protocolVersion) negotiated = message.result.protocolVersion;
        handler(message, extra);
      };
    },
  });
  const client = new Client({ name: "solvane-sdk-test", version: "1.0.0" }, { capabilities: {} });
  try {
    await client.connect(transport);
    const expected = ours.includes(version) ? version : "2025-06-18";
    if (negotiated !== expected) fail(`${version}: negotiated ${negotiated}, expected ${expected}`);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name).sort();
    if (JSON.stringify(names) !== JSON.stringify(Object.keys(calls).sort())) fail(`${version}: tools ${names}`);
    for (const t of tools) {
      if (Boolean(t.icons) !== (negotiated === newest)) fail(`${version}: icons on ${t.name}: ${Boolean(t.icons)}`);
      const result = await client.callTool({ name: t.name, arguments: calls[t.name] });
      if (result.isError) fail(`${version}: ${t.name} failed: ${JSON.stringify(result.content)}`);
    }
    const capabilities = client.getServerCapabilities();
    const documents = negotiated === newest;
    if (Boolean(capabilities.resources) !== documents || Boolean(capabilities.prompts) !== documents) {
      fail(`${version}: capabilities ${JSON.stringify(capabilities)}`);
    }
    let read = 0, got = 0;
    if (capabilities.resources) {
      const { resources } = await client.listResources();
      await client.listResourceTemplates();
      for (const r of resources) {
        const { contents } = await client.readResource({ uri: r.uri });
        if (!contents.length || !contents[0].text) fail(`${version}: ${r.uri} is empty`);
        read++;
      }
      if (read !== 2) fail(`${version}: ${read} resources`);
    }
    if (capabilities.prompts) {
      const { prompts } = await client.listPrompts();
      for (const p of prompts) {
        const { messages } = await client.getPrompt({ name: p.name, arguments: { task: "SDK test" } });
        if (!messages.length || !messages[0].content.text.includes("SDK test")) fail(`${version}: prompt ${p.name}`);
        got++;
      }
      if (got !== 2) fail(`${version}: ${got} prompts`);
    }
    console.log(`${version}: negotiated ${negotiated}, ${tools.length} tools called, ${read} resources read, ${got} prompts got`);
  } catch (error) {
    fail(`${version}: ${error.stack || error}`);
  } finally {
    await client.close();
  }
}
process.exit(failed ? 1 : 0);
"""

root = tempfile.mkdtemp(prefix="solvane-sdk-")
app = None
try:
    script = os.path.join(folder, "solvane-client-test.mjs")
    with open(script, "w") as f:
        f.write(CLIENT)
    macos = os.path.join(root, "Test.app", "Contents", "MacOS")
    os.makedirs(macos)
    # A copy, not a link: the tool finds its bundle, and the app beside it, from its own resolved path.
    shutil.copy2(tool, os.path.join(macos, "solvane"))
    os.symlink(host, os.path.join(macos, "Solvane"))
    env = {
        "PATH": "/usr/bin:/bin", "HOME": root + "/home", "LANG": "C.UTF-8",
        "XDG_DATA_HOME": root + "/home/.local/share", "XDG_STATE_HOME": root + "/home/.local/state",
        "XDG_CONFIG_HOME": root + "/home/.config", "XDG_DATA_DIRS": root + "/share",
        "ORVENT_HOME": root + "/mailbox", "ORVENT_DRY_RUN": "1",
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + root + "/no-session-bus",
        "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + root + "/no-system-bus",
    }
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    os.makedirs(env["HOME"])
    environment_file = os.path.join(root, "environment.json")
    with open(environment_file, "w") as f:
        json.dump(env, f)
    app = subprocess.Popen([host], env=env)
    state = os.path.join(root, "mailbox", "state.json")
    deadline = time.monotonic() + 30
    while not os.path.exists(state) and time.monotonic() < deadline and app.poll() is None:
        time.sleep(0.05)
    if not os.path.exists(state):
        print("FAIL the test host did not start")
        sys.exit(1)
    with open(package) as f:
        print("@modelcontextprotocol/sdk", json.load(f)["version"])
    done = subprocess.run([node, script, os.path.join(macos, "solvane"), environment_file], timeout=600)
    sys.exit(done.returncode)
finally:
    if app is not None:
        app.terminate()
        app.wait()
    shutil.rmtree(root, ignore_errors=True)
