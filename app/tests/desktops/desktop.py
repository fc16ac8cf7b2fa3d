"""What a test inside one of the desktop rigs (sway.sh, gnome.sh) uses to look at the screen, give input, and
start and watch the app and the tool of this build. Every wait is a bounded poll; every process started here
is ended by App.stop() or by the rig, which ends the test's whole process group.

Screens are Image objects (shot()); a person finds each picture in the rig's out folder, which the rig copies
to the build tree. Coordinates are the screen's pixels, origin top left.
"""
import json
import os
import signal
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rigutil  # noqa: E402

RIG = os.environ.get('RIG', '')
OUT = os.environ.get('RIG_OUT', '.')
UTIL = os.environ.get('RIG_UTIL', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'rigutil.py'))
SCREEN_W = int(os.environ.get('RIG_SCREEN_W', '1280'))
SCREEN_H = int(os.environ.get('RIG_SCREEN_H', '800'))
PYTHON = '/usr/bin/python3'
# A loaded two-core machine runs Qt, the compositor and the sanitizers slowly: waits are generous, not endless.
SLOW = float(os.environ.get('RIG_SLOW', '1'))


def log(*words):
    print('[%s %.1f]' % (RIG, time.monotonic() % 10000), *words, flush=True)


def wait_until(predicate, timeout=20, step=0.2):
    """Polls predicate until it returns something true (which is returned) or timeout seconds pass (None)."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


def run(argv, timeout=30, env=None):
    """-> (status, stdout); status -1 when it did not end in time."""
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout * SLOW, env=env)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired:
        return -1, ''


def util(*args):
    return run([PYTHON, UTIL] + [str(a) for a in args])[0]


class Image:
    """Packed pixels of a screenshot: w, h, bpp (3 or 4), data."""

    def __init__(self, w, h, bpp, data, path=None):
        self.w, self.h, self.bpp, self.data, self.path = w, h, bpp, data, path

    def pixel(self, x, y):
        o = (y * self.w + x) * self.bpp
        return tuple(self.data[o:o + 3])

    def region(self, box):
        x0, y0, x1, y1 = clip(box, self.w, self.h)
        return x0, y0, x1, y1

    def most_common(self, box):
        """The commonest colour in box (x0, y0, x1, y1, inclusive): a panel's or a menu's background."""
        x0, y0, x1, y1 = self.region(box)
        counts = {}
        for y in range(y0, y1 + 1, 2):
            for x in range(x0, x1 + 1, 2):
                p = self.pixel(x, y)
                counts[p] = counts.get(p, 0) + 1
        return max(counts, key=counts.get) if counts else None


def clip(box, w, h):
    x0, y0, x1, y1 = box
    return max(0, x0), max(0, y0), min(w - 1, x1), min(h - 1, y1)


def differs(a, b, tol):
    return abs(a[0] - b[0]) > tol or abs(a[1] - b[1]) > tol or abs(a[2] - b[2]) > tol


def changed_box(before, after, box=None, tol=24, min_per_row=1):
    """The box (x0, y0, x1, y1) of the pixels that changed between two screenshots within box, or None.
    Rows with fewer than min_per_row changed pixels are left out (the pointer, a blinking cursor)."""
    x0, y0, x1, y1 = clip(box or (0, 0, after.w - 1, after.h - 1), min(before.w, after.w), min(before.h, after.h))
    found = None
    for y in range(y0, y1 + 1):
        ra = before.data[(y * before.w + x0) * before.bpp:(y * before.w + x1 + 1) * before.bpp]
        rb = after.data[(y * after.w + x0) * after.bpp:(y * after.w + x1 + 1) * after.bpp]
        if before.bpp == after.bpp and ra == rb:
            continue
        xs = [x for x in range(x0, x1 + 1) if differs(before.pixel(x, y), after.pixel(x, y), tol)]
        if len(xs) >= max(1, min_per_row):
            found = (min(xs), y, max(xs), y) if not found else (
                min(found[0], xs[0]), found[1], max(found[2], xs[-1]), y)
    return found


def ink_box(image, box, background, tol=24):
    """The box of the pixels in box that are not the background colour: what is drawn on a bar."""
    x0, y0, x1, y1 = image.region(box)
    found = None
    for y in range(y0, y1 + 1):
        xs = [x for x in range(x0, x1 + 1) if differs(image.pixel(x, y), background, tol)]
        if xs:
            found = (xs[0], y, xs[-1], y) if not found else (min(found[0], xs[0]), found[1], max(found[2], xs[-1]), y)
    return found


def row_bands(image, box, tol=40, margin=12):
    """The rows of a menu: runs of pixel rows in the left part of box (where the labels are) that hold
    something besides the row's own background, as (y0, y1). Each row is judged against its commonest
    colour, so a highlighted entry or an unfolded submenu with a shade of its own reads the same."""
    x0, y0, x1, y1 = image.region(box)
    right = x0 + margin + (x1 - x0) * 3 // 5
    bands, start = [], None
    for y in range(y0 + 2, y1 - 1):
        line = [image.pixel(x, y) for x in range(x0 + margin, right)]
        counts = {}
        for p in line:
            counts[p] = counts.get(p, 0) + 1
        background = max(counts, key=counts.get)
        inked = sum(1 for p in line if differs(p, background, tol)) >= 2
        if inked and start is None:
            start = y
        if not inked and start is not None:
            bands.append((start, y - 1))
            start = None
    if start is not None:
        bands.append((start, y1 - 2))
    return bands


def write_png(path, image):
    rows = []
    stride = image.w * image.bpp
    for y in range(image.h):
        rows.append(b'\0' + image.data[y * stride:(y + 1) * stride])

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    header = struct.pack('>IIBBBBB', image.w, image.h, 8, 2 if image.bpp == 3 else 6, 0, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(b''.join(rows), 1))
                  + chunk(b'IEND', b''))


def read_ppm(data):
    # grim writes "P6\n<w> <h>\n255\n" and then the pixels
    parts = data.split(b'\n', 3)
    w, h = (int(v) for v in parts[1].split())
    return w, h, parts[3][:w * h * 3]


_shots = 0


def shot(name=None):
    """A screenshot of the whole screen, kept as <out>/NN-name.png for a person to look at when named."""
    global _shots
    if name:
        _shots += 1
        path = os.path.join(OUT, '%02d-%s.png' % (_shots, name))
    else:
        path = os.path.join(OUT, '.polled.png')
    for _ in range(3):
        if RIG == 'sway':
            try:
                data = subprocess.run(['grim', '-t', 'ppm', '-'], capture_output=True, timeout=30 * SLOW).stdout
                w, h, pixels = read_ppm(data)
                image = Image(w, h, 3, pixels, path)
                if name:
                    write_png(path, image)
                return image
            except (subprocess.TimeoutExpired, ValueError, IndexError):
                pass
        elif util('shot', path) == 0 and os.path.exists(path):
            w, h, bpp, pixels = rigutil.load_png(path)
            return Image(w, h, bpp, pixels, path)
        time.sleep(0.5)
    raise RuntimeError('no screenshot')


def keep(image, name):
    """Keeps a screenshot taken unnamed as <out>/NN-name.png."""
    global _shots
    _shots += 1
    write_png(os.path.join(OUT, '%02d-%s.png' % (_shots, name)), image)


def settled(box, timeout=5):
    """A screenshot once box has stood still between two shots (menus slide and fade in)."""
    last = shot()

    def still():
        nonlocal last
        now = shot()
        same = changed_box(last, now, box) is None
        last = now
        return same
    wait_until(still, timeout, 0.2)
    return last


def save_crop(image, box, name, enlarge=1):
    """Keeps a part of a screenshot (enlarged by whole pixels) as <out>/name.png."""
    x0, y0, x1, y1 = image.region(box)
    rows = []
    for y in range(y0, y1 + 1):
        row = b''.join(bytes(image.pixel(x, y)) * enlarge for x in range(x0, x1 + 1))
        rows.extend([row] * enlarge)
    write_png(os.path.join(OUT, name + '.png'),
              Image((x1 - x0 + 1) * enlarge, (y1 - y0 + 1) * enlarge, 3, b''.join(rows)))


def click(x, y, button='left'):
    return util('click', int(x), int(y), button) == 0


def double_click(x, y, button='left'):
    return util('dclick', int(x), int(y), button) == 0


def move(x, y):
    return util('move', int(x), int(y)) == 0


def key(*names):
    return util('key', *names) == 0


def sni_items():
    """The items registered with the StatusNotifierWatcher (empty when there is none)."""
    status, out = run([PYTHON, UTIL, 'sni-items'])
    return [line for line in out.splitlines() if line] if status == 0 else []


def notifications():
    """The notifications sent on the rig's session bus (sway.sh's recording daemon), oldest first: dicts with
    app, replaces, icon, summary, body, hints."""
    return rigutil.notifications()


def watcher_has_host():
    status, out = run(['gdbus', 'call', '--session', '--dest', 'org.kde.StatusNotifierWatcher', '--object-path',
                       '/StatusNotifierWatcher', '--method', 'org.freedesktop.DBus.Properties.Get',
                       'org.kde.StatusNotifierWatcher', 'IsStatusNotifierHostRegistered'])
    return status == 0 and 'true' in out


def inhibitors():
    """The (what, who, why, mode) of the mock logind's inhibitor locks."""
    status, out = run(['gdbus', 'call', '--system', '--dest', 'org.freedesktop.login1', '--object-path',
                       '/org/freedesktop/login1', '--method', 'org.freedesktop.login1.Manager.ListInhibitors'])
    if status != 0:
        return []
    import ast
    text = out.strip().replace('@a(ssssuu) ', '').replace('uint32 ', '')
    try:
        return [tuple(entry[:4]) for entry in ast.literal_eval(text)[0]]
    except (ValueError, SyntaxError, IndexError):
        return []


def locks_of(who='Solvane'):
    """The mock logind's inhibitor locks taken by `who`."""
    return [lock for lock in inhibitors() if lock[1] == who]


def sway_windows():
    """sway's windows: dicts with name, app_id, pid, rect (x, y, w, h), floating, focused, urgent, shell
    ("xdg_shell" or "xwayland")."""
    status, out = run(['swaymsg', '-t', 'get_tree', '-r'])
    if status != 0:
        return []
    found = []

    def walk(node, floating):
        if node.get('pid'):
            r = node['rect']
            found.append({'name': node.get('name'), 'app_id': node.get('app_id'), 'pid': node['pid'],
                          'rect': (r['x'], r['y'], r['width'], r['height']), 'floating': floating,
                          'focused': node.get('focused', False), 'urgent': node.get('urgent', False),
                          'shell': node.get('shell')})
        for child in node.get('nodes', []):
            walk(child, floating)
        for child in node.get('floating_nodes', []):
            walk(child, True)
    walk(json.loads(out), False)
    return found


def x_windows(pid):
    """Visible X windows (through Xwayland) of a process: dicts with id and rect."""
    status, out = run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid)])
    found = []
    for wid in out.split() if status == 0 else []:
        _, shape = run(['xdotool', 'getwindowgeometry', '--shell', wid])
        v = dict(line.split('=', 1) for line in shape.splitlines() if '=' in line)
        if 'WIDTH' in v:
            found.append({'id': wid, 'rect': (int(v['X']), int(v['Y']), int(v['WIDTH']), int(v['HEIGHT']))})
    return found


class App:
    """The app of this build in the rig's fresh home, with its mailbox there and nothing run for real
    (ORVENT_DRY_RUN). Its output goes to <out>/<name>.log."""

    def __init__(self, program, tool, name='app', welcomed=True, platform=None, env=None):
        self.program, self.tool_program, self.name = program, tool, name
        home = os.environ['HOME']
        self.mailbox = os.path.join(home, 'mailbox')
        self.env = dict(os.environ, ORVENT_HOME=self.mailbox, ORVENT_DRY_RUN='1', LANGUAGE='en', LANG='C.UTF-8',
                        ASAN_OPTIONS='detect_leaks=0')
        if platform:
            self.env['QT_QPA_PLATFORM'] = platform
        self.env.update(env or {})
        if welcomed:
            folder = os.path.join(self.env.get('XDG_CONFIG_HOME', home + '/.config'), 'com.fennick.solvane')
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, 'Solvane.conf'), 'w') as conf:
                conf.write('[General]\nwelcomed=true\n')
        self.log_path = os.path.join(OUT, name + '.log')
        self.process = None

    def start(self, *args):
        self.log_file = open(self.log_path, 'a')
        self.process = subprocess.Popen([self.program] + list(args), env=self.env, stdout=self.log_file,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        log('started', self.name, 'pid', self.process.pid)
        return self.process

    def output(self):
        with open(self.log_path, errors='replace') as f:
            return f.read()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_gone(self, timeout=20):
        return wait_until(lambda: not self.running(), timeout)

    def stop(self, timeout=15):
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout * SLOW)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        if self.process is not None:
            self.log_file.close()
        return self.process.returncode if self.process else None

    def tool(self, *args):
        """Runs the tool of this build on the app's mailbox -> (status, stdout)."""
        return run([self.tool_program] + list(args), env=self.env, timeout=40)

    def state(self):
        """The state file as JSON, or None while there is none (or it is being replaced)."""
        try:
            with open(os.path.join(self.mailbox, 'state.json')) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None


class Checks:
    """Collects failed checks so a test goes on and shows everything it saw; exit status 1 if any failed."""

    def __init__(self):
        self.failed = []

    def check(self, ok, what):
        log(('PASS ' if ok else 'FAIL ') + what)
        if not ok:
            self.failed.append(what)
        return ok

    def require(self, ok, what):
        if not self.check(ok, what):
            raise Stop(what)

    def finish(self):
        log('%d failed%s' % (len(self.failed), ': ' + '; '.join(self.failed) if self.failed else ''))
        return 1 if self.failed else 0


class Stop(Exception):
    """A check the rest of the test depends on failed."""


def exported_menu(item, depth=2):
    """The menu a StatusNotifierItem exports (com.canonical.dbusmenu), as the tray host reads it: a list of
    dicts with id, label (mnemonic underscores removed), separator, visible, enabled and children."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    # waybar lists "service/path", GNOME's AppIndicator extension "service@/path"
    service, path = item.split('@', 1) if '@' in item else (item.split('/', 1)[0], '/' + item.split('/', 1)[1])
    menu_path = bus.call_sync(service, path, 'org.freedesktop.DBus.Properties', 'Get',
                              GLib.Variant('(ss)', ('org.kde.StatusNotifierItem', 'Menu')), None, 0,
                              int(10000 * SLOW), None).unpack()[0]
    _, root = bus.call_sync(service, menu_path, 'com.canonical.dbusmenu', 'GetLayout',
                            GLib.Variant('(iias)', (0, depth, [])), None, 0, int(10000 * SLOW), None).unpack()

    def entry(node):
        ident, props, children = node
        return {'id': ident, 'label': props.get('label', '').replace('_', ''),
                'separator': props.get('type') == 'separator', 'visible': props.get('visible', True),
                'enabled': props.get('enabled', True), 'children': [entry(c) for c in children]}
    return [entry(c) for c in root[2]]


def shown_entries(menu):
    """The entries a host draws as rows: visible and not separators."""
    return [e for e in menu if e['visible'] and not e['separator']]


def menu_rows(image, box, min_height=6):
    """The rows of entries drawn in a menu's box (separators left out), as (y0, y1)."""
    return [b for b in row_bands(image, box) if b[1] - b[0] + 1 >= min_height]


def popup_box(before, after, below, min_height=60):
    """Where a menu appeared: the box of the wide changes on screen (a menu may overlap the bar), if it
    reaches under the bar (row below) and is tall enough."""
    box = changed_box(before, after, (0, below, after.w - 1, after.h - 1), min_per_row=60)
    if not box:
        return None
    # the part over the bar, in the same columns (the bar's clock changes elsewhere)
    above = changed_box(before, after, (box[0], 0, box[2], below - 1), min_per_row=60)
    if above:
        box = (box[0], above[1], box[2], box[3])
    # Narrowed to the menu's own background, the commonest colour there: the pointer and the bar go.
    background = after.most_common(box)
    x0, y0, x1, y1 = box
    fill = [[not differs(after.pixel(x, y), background, 8) for x in range(x0, x1 + 1)] for y in range(y0, y1 + 1)]
    rows = [y0 + i for i, row in enumerate(fill) if sum(row) >= 60]
    columns = [x0 + j for j in range(x1 - x0 + 1) if sum(row[j] for row in fill) >= 60]
    if not rows or not columns:
        return None
    box = (columns[0], rows[0], columns[-1], rows[-1])
    return box if box and box[3] >= below and box[3] - box[1] + 1 >= min_height else None


def gnome_windows():
    """GNOME Shell's application windows (org.gnome.Shell.Introspect, which answers the desktop portal's bus
    name only: this process takes it): dicts with title, app_id, wm_class, size (w, h), focused, hidden,
    wayland (False: an X11 client through Xwayland). No positions: for those, x_windows() or a screenshot."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
                  GLib.Variant('(su)', ('org.freedesktop.impl.portal.desktop.gnome', 4)), None, 0, 5000, None)
    windows = bus.call_sync('org.gnome.Shell.Introspect', '/org/gnome/Shell/Introspect', 'org.gnome.Shell.Introspect',
                            'GetWindows', None, None, 0, int(10000 * SLOW), None).unpack()[0]
    return [{'title': v.get('title'), 'app_id': v.get('app-id'), 'wm_class': v.get('wm-class'),
             'size': (v.get('width'), v.get('height')), 'focused': v.get('has-focus'), 'hidden': v.get('is-hidden'),
             'wayland': v.get('client-type') == 0} for v in windows.values()]


def gnome_extension(uuid, enabled=True):
    """Enables or disables a GNOME Shell extension in the running shell, as a user would with
    gnome-extensions (gnome.sh without --appindicator leaves the installed AppIndicator extension off)."""
    return run(['gnome-extensions', 'enable' if enabled else 'disable', uuid])[0] == 0


def gnome_extension_state(uuid):
    """The state the running shell gives an extension, as the app asks for it (org.gnome.Shell.Extensions):
    "ENABLED", "DISABLED", "INITIALIZED" (installed, never enabled), ...; None when the shell does not know
    it. (`gnome-extensions info` of GNOME 43 answers nothing for an extension that was never enabled.)"""
    from gi.repository import Gio, GLib
    names = {1: 'ENABLED', 2: 'DISABLED', 3: 'ERROR', 4: 'OUT_OF_DATE', 5: 'DOWNLOADING', 6: 'INITIALIZED',
             99: 'UNINSTALLED'}
    try:
        info = Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            'org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell.Extensions', 'GetExtensionInfo',
            GLib.Variant('(s)', (uuid,)), None, 0, int(10000 * SLOW), None).unpack()[0]
    except GLib.Error:
        return None
    return names.get(int(info['state']), str(info['state'])) if 'state' in info else None


def gnome_eval(js):
    """org.gnome.Shell.Eval -> (ok, result as JSON text); only in gnome.sh --unsafe."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    return bus.call_sync('org.gnome.Shell', '/org/gnome/Shell', 'org.gnome.Shell', 'Eval', GLib.Variant('(s)', (js,)),
                         None, 0, int(10000 * SLOW), None).unpack()


def gnome_frames():
    """Every window GNOME Shell draws, with its place (gnome.sh --unsafe only): dicts with title, wm_class, pid,
    rect (x, y, w, h), above, urgent (demands attention), type (Meta.WindowType number: 0 normal, 3 dialog...)."""
    ok, out = gnome_eval(
        'JSON.stringify(global.get_window_actors().map(a => { const w = a.meta_window; const r = w.get_frame_rect();'
        ' return {title: w.get_title(), wm_class: w.get_wm_class(), pid: w.get_pid(), rect: [r.x, r.y, r.width, r.height],'
        ' above: w.is_above(), urgent: w.urgent || w.demands_attention, type: w.get_window_type()}; }))')
    if not ok:
        return []
    frames = json.loads(json.loads(out))
    for f in frames:
        f['rect'] = tuple(f['rect'])
    return frames
