#!/usr/bin/python3
"""The Plasma rig's verbs (plasma.sh sets RIG_UTIL to this file): the same words as rigutil.py, served by
KWin. Everything that is not KWin's own goes to rigutil.py.

  shot FILE.png                 the whole screen, through KWin's ScreenShot2 D-Bus interface
  click X Y [left|right|middle] / dclick / move / key NAME...   through the rig's fake-input client
  plasma-input-server SOCK      that client: one org_kde_kwin_fake_input for the rig's life
"""
import os
import struct
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rigutil  # noqa: E402

BUTTONS = {'left': 0x110, 'right': 0x111, 'middle': 0x112}   # evdev BTN_*


class KWinFakeInput(rigutil.WaylandVirtualInput):
    """A Wayland client in plain Python with KWin's org_kde_kwin_fake_input (the rig starts KWin without its
    permission checks, so no desktop file has to grant it): absolute pointer motion, buttons and keys as
    evdev codes, which KWin runs through its own keymap (so chords need nothing but their keys in order)."""

    def __init__(self):
        reg = self.connect()
        version = min(4, self.globals.get('org_kde_kwin_fake_input', (0, 0))[1])
        if version < 4:
            raise RuntimeError('KWin offers no org_kde_kwin_fake_input of version 4 (%s)' % version)
        self.fi = self.bind(reg, 'org_kde_kwin_fake_input', 4)
        self.send(self.fi, 0, self.string('Solvane desktop rig') + self.string('input for a test'))  # authenticate
        self.roundtrip(None)

    def move(self, x, y, w=None, h=None):
        self.send(self.fi, 9, struct.pack('<ii', int(x * 256), int(y * 256)))   # pointer_motion_absolute
        self.roundtrip(None)

    def button(self, btn, pressed):
        self.send(self.fi, 2, struct.pack('<II', btn, 1 if pressed else 0))
        self.roundtrip(None)

    def key(self, name):
        *mods, last = name.split('+') if len(name) > 1 else [name]
        codes = [rigutil.EVDEV[rigutil.MOD_KEYS[m]] for m in mods] + [rigutil.EVDEV[last]]
        for code in codes:
            self.send(self.fi, 10, struct.pack('<II', code, 1))          # keyboard_key pressed
            self.roundtrip(None)
            time.sleep(0.02)
        for code in reversed(codes):
            self.send(self.fi, 10, struct.pack('<II', code, 0))
            self.roundtrip(None)
            time.sleep(0.02)


def input_server(path):
    fake = KWinFakeInput()

    def handle(words):
        cmd, a = words[0], words[1:]
        if cmd in ('move', 'click', 'dclick'):
            fake.move(float(a[0]), float(a[1]))
            btn = BUTTONS[a[2] if len(a) > 2 else 'left']
            for _ in range({'move': 0, 'click': 1, 'dclick': 2}[cmd]):
                time.sleep(0.05); fake.button(btn, True)
                time.sleep(0.05); fake.button(btn, False)
        elif cmd == 'key':
            for k in a:
                fake.key(k)
        else:
            raise ValueError('unknown command ' + cmd)

    rigutil.serve_lines(path, handle)


def screenshot(path):
    """The whole screen as a PNG: KWin writes the raw image into a pipe and says its size and format."""
    from gi.repository import Gio, GLib
    import desktop
    conn = rigutil.bus()
    r, w = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(w)
    os.close(w)
    width = int(os.environ.get('RIG_SCREEN_W', '1280'))
    height = int(os.environ.get('RIG_SCREEN_H', '800'))
    reply, _ = conn.call_with_unix_fd_list_sync(
        'org.kde.KWin', '/org/kde/KWin/ScreenShot2', 'org.kde.KWin.ScreenShot2', 'CaptureArea',
        GLib.Variant('(iiuua{sv}h)', (0, 0, width, height, {'native-resolution': GLib.Variant('b', True)}, 0)),
        None, Gio.DBusCallFlags.NONE, 20000, fds, None)
    del fds
    data = b''
    with os.fdopen(r, 'rb') as pipe:
        while True:
            chunk = pipe.read(1 << 20)
            if not chunk:
                break
            data += chunk
    info = reply.unpack()[0]
    iw, ih, stride, fmt = info['width'], info['height'], info['stride'], info['format']
    if fmt not in (4, 5, 6):   # QImage's RGB32, ARGB32 and ARGB32_Premultiplied: B, G, R, A in memory
        raise RuntimeError('screenshot in an unexpected format %s' % fmt)
    rows = []
    for y in range(ih):
        line = data[y * stride:y * stride + iw * 4]
        rgb = bytearray(iw * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    desktop.write_png(path, desktop.Image(iw, ih, 3, b''.join(rows)))
    return 0


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    cmd, a = argv[1], argv[2:]
    if cmd == 'shot':
        return screenshot(os.path.abspath(a[0]))
    if cmd == 'plasma-input-server':
        return input_server(a[0])
    if cmd in ('click', 'dclick', 'move', 'key'):
        return rigutil.ask(os.environ['RIG_PLASMA_INPUT_SOCK'], ' '.join([cmd] + a))
    return rigutil.main(argv)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
