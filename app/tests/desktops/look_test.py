#!/usr/bin/python3
"""The app at home on stock GNOME:

  look_test.py [--out DIR] APP TOOL ICONS   # ICONS: the build's hicolor folder of the app icon

starts the rig (gnome.sh --unsafe) with the desktop entry and icon in its XDG_DATA_HOME, as the package installs
them, and runs itself inside it (gnome.sh's exit statuses: 77 where GNOME Shell is missing). The shell's window
tracker puts the app's windows under com.fennick.solvane.desktop and the top bar names Solvane with its icon
while its window is focused; the welcome panel and the app window open centred across the screen without
overlapping; GNOME's dark colour scheme, set before the start and while the app runs, turns the window dark
(and "default" light again), with no settings portal on the bus; text-scaling-factor 1.5 makes the window's
text 1.5 times as tall. Pictures of each step go to the rig's out folder. Exit status 0 when every check passed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True   # nothing written into the source tree
import desktop as d  # noqa: E402
from desktop import log  # noqa: E402

APP_ID = 'com.fennick.solvane'
HERE = os.path.dirname(os.path.abspath(__file__))


def install_entry(data, app_program, icons):
    """The desktop entry and icon where the shell looks for a user's applications."""
    shutil.copytree(icons, os.path.join(data, 'icons', 'hicolor'), dirs_exist_ok=True)
    os.makedirs(os.path.join(data, 'applications'), exist_ok=True)
    with open(os.path.join(data, 'applications', APP_ID + '.desktop'), 'w') as entry:
        entry.write('[Desktop Entry]\nType=Application\nName=Solvane\nExec=%s\nIcon=%s\nTerminal=false\n'
                    'StartupWMClass=Solvane\n' % (app_program, APP_ID))


def gsettings(schema, key, value):
    return d.run(['gsettings', 'set', schema, key, value])[0] == 0


def eval_json(js):
    ok, out = d.gnome_eval(js)
    return d.json.loads(d.json.loads(out)) if ok and out else None


def app_frames(app):
    """The app's windows as the shell places them: the app window and its panels (menus left out)."""
    return [f for f in d.gnome_frames() if f['pid'] == app.process.pid and f['type'] in (0, 3, 4, 7)]


def tracked_apps(app):
    """The desktop entry the shell's window tracker gives each of the app's windows."""
    return eval_json(
        'const t = imports.gi.Shell.WindowTracker.get_default(); JSON.stringify(global.get_window_actors()'
        '.map(a => a.meta_window).filter(w => w.get_pid() == %d).map(w => { const a = t.get_window_app(w);'
        ' return {title: w.get_title(), wm_class: w.get_wm_class(), app: a ? a.get_id() : null}; }))'
        % app.process.pid) or []


def top_bar_app():
    """What the top bar's application menu shows: the focused window's app, its name and whether an icon is there.
    GNOME 45 and later have no such menu: then the shell's focused app, its name and icon (menu False)."""
    return eval_json(
        'const m = (typeof Main !== "undefined" ? Main : imports.ui.main).panel.statusArea.appMenu;'
        ' const f = imports.gi.Shell.WindowTracker.get_default().focus_app;'
        ' const focused = global.display.focus_window ? global.display.focus_window.get_title() : null;'
        ' JSON.stringify(m ? {menu: true, app: m._targetApp ?'
        ' m._targetApp.get_id() : null, label: m._label ? m._label.get_text() : null, shown: m.container.visible,'
        ' icon: m._iconBox && m._iconBox.get_child() ? m._iconBox.get_child().get_gicon()?.to_string() ?? "drawn" : null,'
        ' focused} : {menu: false, app: f ? f.get_id() : null, label: f ? f.get_name() : null, shown: true,'
        ' icon: f && f.get_icon() ? f.get_icon().to_string() : null, focused})')


def window_of(app):
    frames = [f for f in app_frames(app) if f['type'] == 0]
    return frames[0] if frames else None


def body(frame):
    """The app window below its title bar."""
    x, y, w, h = frame['rect']
    return (x + 4, y + 44, x + w - 5, y + h - 5)


def lightness(image, box):
    r, g, b = image.most_common(box)
    return (r * 299 + g * 587 + b * 114) // 1000


def text_width(image, box):
    """The width of the first text row in box (the hint's first line): glyphs scale across as they do up."""
    bands = d.row_bands(image, box, margin=6)
    if not bands:
        return 0
    ink = d.ink_box(image, (box[0], bands[0][0], box[2], bands[0][1]), image.most_common(box))
    return ink[2] - ink[0] + 1 if ink else 0


def line_pitch(image, box):
    """How far apart the first two text lines (the hint's) are: it grows with the text's height."""
    bands = d.row_bands(image, box, margin=6)
    return bands[1][0] - bands[0][0] if len(bands) >= 2 else 0


def start_rig(argv):
    """Outside the rig: the entry and icon in a data folder the rig copies before the shell starts."""
    out = []
    if argv[1:2] == ['--out']:
        out, argv = ['--out', argv[2]], argv[:1] + argv[3:]
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    data = tempfile.mkdtemp(prefix='look-test-data.')
    try:
        install_entry(data, argv[1], argv[3])
        return subprocess.call([os.path.join(HERE, 'gnome.sh'), '--unsafe', '--data', data, *out, '--timeout', '240',
                                '--', d.PYTHON, os.path.abspath(__file__), *argv[1:]])
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main(argv):
    if not os.environ.get('RIG'):
        return start_rig(argv)
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    log('rig ready in', d.os.environ.get('RIG_READY_SECS'), 's')
    app_program, tool_program = argv[1:3]
    checks = d.Checks()
    checks.require(bool(d.wait_until(lambda: eval_json(
        'JSON.stringify(imports.gi.Shell.AppSystem.get_default().lookup_app("%s.desktop") !== null)' % APP_ID), 20)),
        'the shell knows the desktop entry')
    checks.check(gsettings('org.gnome.desktop.interface', 'color-scheme', 'prefer-dark'), 'GNOME set to dark')
    w, h = d.SCREEN_W, d.SCREEN_H

    app = d.App(app_program, tool_program, welcomed=False)
    app.start()
    try:
        # Both open at start on stock GNOME: the window (no tray) and the welcome panel (first launch).
        both = d.wait_until(lambda: len(app_frames(app)) >= 2 and app_frames(app), 40)
        checks.require(bool(both), 'the app window and the welcome panel open (%s)' % app_frames(app))
        d.wait_until(lambda: False, 1.5)   # the shell's opening animation
        frames = app_frames(app)
        image = d.shot('welcome-and-window')
        log('frames', frames)
        # Side by side or one above the other: the two are centred as a group, each whole on the screen.
        x0 = min(f['rect'][0] for f in frames)
        x1 = max(f['rect'][0] + f['rect'][2] for f in frames)
        y0 = min(f['rect'][1] for f in frames)
        y1 = max(f['rect'][1] + f['rect'][3] for f in frames)
        top = 32   # the top bar
        checks.check(abs((x0 + x1) / 2 - w / 2) <= 2 and abs((y0 + y1) / 2 - (top + h) / 2) <= h // 10,
                     'the window and the panel are centred on the screen (%s)' % [f['rect'] for f in frames])
        for f in frames:
            x, y, fw, fh = f['rect']
            checks.check(0 <= x and x + fw <= w and top <= y and y + fh <= h,
                         '%s (type %d) is whole on the screen (%s)' % (f['title'], f['type'], f['rect']))
        for i, a in enumerate(frames):
            for b in frames[i + 1:]:
                ax, ay, aw, ah = a['rect']
                bx, by, bw, bh = b['rect']
                apart = ax + aw <= bx or bx + bw <= ax or ay + ah <= by or by + bh <= ay
                checks.check(apart, 'the windows do not overlap (%s, %s)' % (a['rect'], b['rect']))

        # The window tracker maps every window to the desktop entry; with the app window focused the top bar
        # names Solvane with the entry's icon.
        tracked = d.wait_until(lambda: (lambda t: t and all(x['app'] == APP_ID + '.desktop' for x in t) and t)(
            tracked_apps(app)), 20)
        checks.check(bool(tracked), 'the window tracker maps the app\'s windows to %s.desktop (%s)'
                     % (APP_ID, tracked_apps(app)))
        window = window_of(app)
        checks.require(bool(window), 'the app window is there')
        x, y, fw, fh = window['rect']
        d.click(x + fw // 2, y + 16)   # its title bar: focused
        bar = d.wait_until(lambda: (lambda b: b and b['app'] == APP_ID + '.desktop' and b['shown'] and b)(
            top_bar_app()), 10)
        said = ('the top bar names Solvane with its icon while its window is focused (%s)' if not bar or bar['menu']
                else 'the shell takes the focused window for Solvane with its icon (%s)')
        checks.check(bool(bar) and bar['label'] == 'Solvane' and bar['icon'], said % top_bar_app())
        image = d.shot('top-bar-names-solvane')
        d.save_crop(image, (0, 0, 420, 31), 'top-bar-names-solvane', 3)

        # Dark before the start; GNOME's "default" while it runs turns it light, "prefer-dark" dark again.
        image = d.shot('dark-at-start')
        checks.check(lightness(image, body(window)) < 90,
                     'set dark before the start, the window is dark (%d)' % lightness(image, body(window)))
        gsettings('org.gnome.desktop.interface', 'color-scheme', 'default')
        light = d.wait_until(lambda: (lambda i: lightness(i, body(window)) > 170 and i)(d.shot()), 10)
        checks.check(bool(light), 'GNOME\'s default scheme while the app runs turns the window light')
        if light:
            d.keep(light, 'light-while-running')
        plain = line_pitch(light or d.shot(), body(window))
        plain_width = text_width(light or d.shot(), body(window))
        gsettings('org.gnome.desktop.interface', 'color-scheme', 'prefer-dark')
        dark = d.wait_until(lambda: (lambda i: lightness(i, body(window)) < 90 and i)(d.shot()), 10)
        checks.check(bool(dark), 'GNOME\'s dark scheme while the app runs turns the window dark again')
        if dark:
            d.keep(dark, 'dark-while-running')

        # The settings window keeps one title whatever the tab; its About and AI tabs, pictured to be looked at.
        d.click(x + fw // 2, y + 16)
        d.key('ctrl+comma')
        titled = lambda: [w for w in d.gnome_windows() if w['title'] == 'Solvane Settings']  # noqa: E731
        if checks.check(bool(d.wait_until(titled, 15)), 'Ctrl+, opens the window "Solvane Settings"'):
            d.wait_until(lambda: False, 1)
            d.key('ctrl+Tab')
            d.wait_until(lambda: False, 1)
            d.shot('settings-ai-tab')
            d.key('ctrl+Tab')
            d.wait_until(lambda: False, 1)
            d.shot('settings-about-tab')
            checks.check(bool(titled()), 'the settings window is still "Solvane Settings" on the About tab (%s)'
                         % [w['title'] for w in d.gnome_windows()])
    finally:
        app.stop()

    # Text scaling 1.5, set before the start: the window's text rows are half as tall again.
    gsettings('org.gnome.desktop.interface', 'color-scheme', 'default')
    gsettings('org.gnome.desktop.interface', 'text-scaling-factor', '1.5')
    app = d.App(app_program, tool_program, name='app-scaled')
    app.start()
    try:
        checks.require(bool(d.wait_until(lambda: window_of(app), 40)), 'the app window opens')
        d.wait_until(lambda: False, 1.5)
        window = window_of(app)
        image = d.shot('text-scaled-1.5')
        scaled = line_pitch(image, body(window))
        scaled_width = text_width(image, body(window))
        log('lines', plain, 'px apart, scaled', scaled, 'px; first line', plain_width, 'px wide, scaled',
            scaled_width, 'px; window', window['rect'])
        checks.check(plain > 0 and 1.35 <= scaled / plain <= 1.65,
                     'text-scaling-factor 1.5 makes the text 1.5x as tall (lines %d px apart, then %d px)'
                     % (plain, scaled))
        checks.check(plain_width > 0 and 1.4 <= scaled_width / plain_width <= 1.6,
                     'and 1.5x as wide (a line of %d px, then %d px)' % (plain_width, scaled_width))
    finally:
        app.stop()
        gsettings('org.gnome.desktop.interface', 'text-scaling-factor', '1.0')
    return checks.finish()


if __name__ == '__main__':
    sys.exit(main(sys.argv))
