"""A private desktop for the app benchmarks: a virtual X server, a session and a system bus of their own,
logind on the system bus (python3-dbusmock) so that a session's hold is granted, and a tray host's
status-notifier watcher that records when an icon registers. Nothing of the user's desktop is touched.

    with desktop_stand_in.Desktop(root) as desktop:
        process = subprocess.Popen([program], env=desktop.env)
        registered_at = desktop.wait_for_icon(after=0)
"""
import os
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Unavailable(Exception):
    """What the private desktop needs is not installed here."""


class Desktop:
    def __init__(self, root):
        self.root = root
        self._children = []
        for program in ("/usr/bin/Xvfb", "/usr/bin/dbus-daemon"):
            if not os.path.exists(program):
                raise Unavailable(program + " is not installed")
        if subprocess.run(["/usr/bin/python3", "-c", "import dbusmock"], capture_output=True).returncode:
            raise Unavailable("python3-dbusmock is not installed")
        self.env = {
            "PATH": "/usr/bin:/bin", "HOME": root, "LANG": os.environ.get("LANG", "C.UTF-8"),
            "XDG_DATA_HOME": root + "/data", "XDG_STATE_HOME": root + "/state",
            "XDG_CONFIG_HOME": root + "/config", "XDG_CACHE_HOME": root + "/cache",
            "XDG_RUNTIME_DIR": root + "/runtime", "XDG_DATA_DIRS": root + "/share", "XDG_CONFIG_DIRS": root + "/etc",
            "ORVENT_HOME": root + "/mailbox", "ORVENT_DRY_RUN": "1", "QT_QPA_PLATFORM": "xcb",
        }
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # The app has been welcomed before: no welcome panel at its start.
        os.makedirs(root + "/config/com.fennick.solvane", exist_ok=True)
        with open(root + "/config/com.fennick.solvane/Solvane.conf", "w") as f:
            f.write("[General]\nwelcomed=true\n")
        self.record = os.path.join(root, "icons")
        open(self.record, "w").close()
        try:
            x = self._start(["/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                             "-noreset"], stdout=subprocess.PIPE)
            self.env["DISPLAY"] = ":" + x.stdout.readline().strip()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session")
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system")
            self._mock(["--system", "--template", "logind"], "org.freedesktop.login1", system=True)
            self._mock(["--template", os.path.join(HERE, "status_notifier_watcher.py"),
                        "--parameters", '{"record": "%s"}' % self.record], "org.kde.StatusNotifierWatcher")
        except Exception:
            self.close()
            raise

    def _start(self, command, **kwargs):
        child = subprocess.Popen(command, stderr=subprocess.DEVNULL, text=True, **kwargs)
        self._children.append(child)
        return child

    def _bus(self, name):
        daemon = self._start(["/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
                              "--address=unix:path=" + os.path.join(self.root, name + "-bus")],
                             stdout=subprocess.PIPE)
        return daemon.stdout.readline().strip()

    def _mock(self, arguments, name, system=False):
        self._start(["/usr/bin/python3", "-m", "dbusmock"] + arguments, env=self.env, stdout=subprocess.DEVNULL)
        bus = "--system" if system else "--session"
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            names = subprocess.run(["/usr/bin/dbus-send", bus, "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                                   env=self.env, capture_output=True, text=True).stdout
            if '"' + name + '"' in names:
                return
            time.sleep(0.05)
        raise Unavailable(name + " did not appear on the private bus")

    def icons(self):
        """The monotonic times at which tray icons registered, in order."""
        with open(self.record) as f:
            return [float(line) for line in f if line.strip()]

    def wait_for_icon(self, count, timeout=30):
        """The time at which the count-th icon registered, or None."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            times = self.icons()
            if len(times) >= count:
                return times[count - 1]
            time.sleep(0.002)
        return None

    def close(self):
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        self._children = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
