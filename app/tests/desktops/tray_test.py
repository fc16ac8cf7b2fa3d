#!/usr/bin/python3
"""The app of this build on a real desktop, run inside a rig:

  sway.sh  -- tray_test.py waybar       APP TOOL   # sway + waybar: the icon in waybar's tray, its menu
  gnome.sh --appindicator -- tray_test.py appindicator APP TOOL   # GNOME + AppIndicator: the icon in the top bar
  gnome.sh -- tray_test.py none         APP TOOL   # stock GNOME: no tray host

Pictures of each step go to the rig's out folder. Exit status 0 when every check passed.
"""
import sys

sys.dont_write_bytecode = True   # nothing written into the source tree
import desktop as d  # noqa: E402
from desktop import log  # noqa: E402

BAR_HEIGHT = {'waybar': 30, 'appindicator': 32}


def find_icon(checks, host, empty):
    """Waits for the app's item at the watcher and for its icon in the bar; -> ((x0, y0, x1, y1) of the icon,
    the item as the watcher lists it)."""
    items = d.wait_until(d.sni_items, 40)
    checks.require(bool(items), 'the app registers its StatusNotifierItem (%s)' % items)
    bar = BAR_HEIGHT[host]
    # The bar's right quarter, where both hosts put tray icons (clear of GNOME's clock); what the app added
    # there is its icon.
    area = (empty.w * 3 // 4, 0, empty.w - 1, bar - 2)
    icon = [None]

    def drawn():
        now = d.shot()
        box = d.changed_box(empty, now, area)
        if box and box[2] - box[0] >= 8 and box[3] - box[1] >= 8:
            icon[0] = (box, now)
            return True
        return False
    checks.require(bool(d.wait_until(drawn, 40, 0.5)), 'the icon appears in the bar')
    box, image = icon[0]
    log('icon at', box, 'items', items)
    d.save_crop(image, (box[0] - 40, 0, box[2] + 40, bar - 1), 'icon-in-the-bar', 4)
    return box, items[0]


def open_menu(checks, button, where, bar, name):
    """Clicks the icon and waits for the host's menu under the bar; -> (screenshot before, screenshot,
    menu box) or None."""
    x, y = (where[0] + where[2]) // 2, (where[1] + where[3]) // 2
    before = d.shot()
    found = [None]

    def shown():
        box = d.popup_box(before, d.shot(), bar + 1)
        found[0] = box
        return box is not None
    # A host that is still reading the menu when the click comes shows nothing: one more click then.
    opened = False
    for _ in range(2):
        d.click(x, y, button)
        opened = opened or bool(d.wait_until(shown, 8, 0.5))
        if opened:
            break
    if not checks.check(opened, 'a %s click on the icon shows the menu' % button):
        d.keep(d.shot(), name + '-missing')
        return None
    image = d.settled(found[0])
    box = d.popup_box(before, image, bar + 1) or found[0]
    d.keep(image, name)
    d.save_crop(image, (box[0] - 4, box[1] - 4, box[2] + 4, box[3] + 4), name)
    return before, image, box


def choose(checks, image, box, entries, label):
    """Clicks the row of the entry titled label in an open menu drawn from entries (dicts, or titles)."""
    shown = [e if isinstance(e, dict) else {'label': e} for e in entries]
    shown = d.shown_entries(shown) if shown and 'separator' in shown[0] else shown
    rows = d.menu_rows(image, box)
    titles = [e['label'] for e in shown]
    if not checks.check(len(rows) == len(shown), 'the menu shows one row per entry (%d rows, entries %s)'
                        % (len(rows), titles)):
        d.key('Escape')
        return None
    index = titles.index(label)
    y = (rows[index][0] + rows[index][1]) // 2
    x = box[0] + min(60, (box[2] - box[0]) // 3)
    d.click(x, y)
    return x, y


def started(checks, app):
    held = d.wait_until(d.locks_of, 20)
    checks.check(bool(held) and held[0][0] == 'idle' and held[0][3] == 'block',
                 'Indefinitely, chosen in the host\'s menu, takes the idle lock (%s)' % held)
    state = d.wait_until(lambda: (app.state() or {}).get('session'), 10)
    checks.check(bool(state), 'the state file shows the session (%s)' % state)
    d.shot('keeping-awake')


def entry(entries, label):
    return next(e for e in entries if e['label'] == label)


def tray(host, app_program, tool_program):
    checks = d.Checks()
    bar = BAR_HEIGHT[host]
    empty = d.shot('desktop-before-the-app')
    app = d.App(app_program, tool_program)
    app.start()
    try:
        icon, item = find_icon(checks, host, empty)
        d.shot('desktop-with-the-icon')
        entries = d.exported_menu(item)
        log('exported menu:', [e['label'] for e in d.shown_entries(entries)])
        checks.check('Quit Solvane' in [e['label'] for e in entries], 'the exported menu ends with Quit Solvane')

        # GNOME's host shows the menu on a left click, waybar on a right click.
        button = 'left' if host == 'appindicator' else 'right'
        opened = open_menu(checks, button, icon, bar, 'menu-of-the-host')
        if opened and host == 'appindicator':
            # GNOME opens a submenu inside the menu, under its entry.
            empty, image, box = opened
            keep = entry(entries, 'Keep Awake')
            clicked = choose(checks, image, box, entries, 'Keep Awake')
            if clicked:
                grown = [None]

                # The submenu unfolds under its entry, which stays where it was. The extension of GNOME 48
                # (59) scrolls an unfolded submenu that does not fit, so its last entries may be out of
                # sight: the entry after Keep Awake is what every version shows.
                def unfolded():
                    now = d.popup_box(empty, d.shot(), bar + 1)
                    grown[0] = now
                    return now and now[3] > box[3] + 60
                checks.check(bool(d.wait_until(unfolded, 10, 0.5)), 'Keep Awake unfolds its entries in the menu')
                now = d.settled(grown[0] or box)
                inner = d.popup_box(empty, now, bar + 1) or box
                d.keep(now, 'keep-awake-submenu')
                d.save_crop(now, (inner[0] - 4, inner[1] - 4, inner[2] + 4, inner[3] + 4), 'keep-awake-submenu')
                below = [r for r in d.menu_rows(now, inner) if r[0] > clicked[1] + 8]
                if checks.check(bool(below), 'the unfolded submenu shows its entries under Keep Awake'):
                    d.click(clicked[0], (below[0][0] + below[0][1]) // 2)   # Indefinitely
                lock = d.wait_until(d.locks_of, 20)
                checks.check(bool(lock) and 'indefinitely' in lock[0][2], 'the first of them is Indefinitely (%s)' % lock)
                started(checks, app)
        elif opened:
            _, image, box = opened
            # Keep Awake opens its submenu; Indefinitely there starts a session, which takes the idle lock.
            keep = entry(entries, 'Keep Awake')
            before = image
            at = choose(checks, image, box, entries, 'Keep Awake')
            sub = [None]

            def submenu():
                now = d.shot()
                moved = d.changed_box(before, now, (0, bar + 1, now.w - 1, now.h - 1))
                # the part of what changed that lies beside the first menu
                if not moved:
                    return False
                side = (moved[0], moved[1], box[0] - 1, moved[3]) if moved[0] < box[0] - 20 else (
                    box[2] + 1, moved[1], moved[2], moved[3])
                inner = d.changed_box(before, now, side)
                if inner and inner[3] - inner[1] > 60 and inner[2] - inner[0] > 60:
                    sub[0] = (now, inner)
                    return True
                return False
            if at and checks.check(bool(d.wait_until(submenu, 10, 0.5)), 'Keep Awake opens its submenu'):
                now, inner = sub[0]
                now = d.settled(inner)
                inner = d.changed_box(before, now, inner) or inner
                d.keep(now, 'keep-awake-submenu')
                d.save_crop(now, (min(box[0], inner[0]) - 4, bar, max(box[2], inner[2]) + 4,
                                  max(box[3], inner[3]) + 4), 'keep-awake-submenu')
                choose(checks, now, inner, keep['children'], 'Indefinitely')
                started(checks, app)
            else:
                d.key('Escape')

        if host == 'waybar':
            wayland_left_click(checks, app, icon)
            warning_panel(checks, app)
        else:
            # GNOME's host sends Activate on a double click: the app window, not a menu of the app's own.
            x, y = (icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2
            d.double_click(x, y)
            shown = d.wait_until(app_windows, 10)
            d.key('Escape')  # the host's menu, when the first click opened it
            checks.check(bool(shown), 'a double click on the icon opens the app window "Solvane"')
            d.shot('app-window-from-a-double-click')
            if d.wait_until(lambda: any(w['focused'] for w in app_windows()), 5):
                d.key('Escape')
            d.wait_until(lambda: not app_windows(), 10)

        # Quit, chosen in the host's menu, ends the app and its lock.
        entries = d.exported_menu(item)
        opened = open_menu(checks, button, icon, bar, 'menu-to-quit')
        if opened:
            _, image, box = opened
            if choose(checks, image, box, entries, 'Quit Solvane'):
                checks.check(bool(app.wait_gone(20)), 'Quit Solvane, chosen in the host\'s menu, ends the app')
                checks.check(app.process.returncode == 0, 'the app ends with status 0 (%s)' % app.process.returncode)
                checks.check(bool(d.wait_until(lambda: not d.locks_of(), 10)),
                             'the lock ends with the app')
                checks.check(bool(d.wait_until(lambda: not d.sni_items(), 10)), 'the icon leaves the watcher')
                d.shot('after-quit')
    except d.Stop:
        pass
    finally:
        app.stop()
    return checks.finish()


def app_windows(title='Solvane'):
    """The shell's windows titled so (GNOME), or sway's."""
    if d.os.environ.get('RIG') == 'sway':
        return [w for w in d.sway_windows() if w['name'] == title]
    return [w for w in d.gnome_windows() if w['title'] == title]


# The app window's entries counted from its end, where they stand still while no sleep is scheduled (the lines
# above them come and go with the session).
FROM_END = {'Quit Solvane': 1, 'Settings…': 2, "What's Keeping My Computer Awake?": 3, 'Schedule Sleep or Shut Down…': 4,
            'Keep Display On': 5, 'When Done': 6, 'Keep Awake': 7, 'Keep Awake Instead…': 7, 'Stop Keeping Awake': 8}
APPINDICATOR = 'ubuntu-appindicators@ubuntu.com'


def window_rows(empty, entries):
    """The app window as drawn on stock GNOME (what differs from the empty desktop under the top bar) with its
    rows: the title bar, then the hint's rows, then one row per entry (`entries` of them) -> dict with image,
    box, title, hint and entries (rows as (y0, y1)), or None while it does not look so."""
    image = d.settled((0, BAR_HEIGHT['appindicator'], empty.w - 1, empty.h - 1))
    box = d.changed_box(empty, image, (0, BAR_HEIGHT['appindicator'] + 2, empty.w - 1, empty.h - 1))
    if not box:
        return None
    rows = d.menu_rows(image, box)
    if len(rows) < entries + 1:
        return None
    return {'image': image, 'box': box, 'title': rows[0], 'hint': rows[1:-entries], 'entries': rows[-entries:]}


def click_row(window, row):
    """Clicks a row of the app window where its text is."""
    d.click(window['box'][0] + 60, (row[0] + row[1]) // 2)


def click_entry(window, label):
    click_row(window, window['entries'][-FROM_END[label]])


def stock_gnome(app_program, tool_program):
    """No tray host: the app window stands in for the icon and every entry works by pointer; a second launch
    brings it back; its button turns on the AppIndicator extension, which then shows the icon."""
    checks = d.Checks()
    empty = d.shot('desktop-before-the-app')
    app = d.App(app_program, tool_program)
    app.start()
    held = d.locks_of
    try:
        checks.check(bool(d.wait_until(lambda: 'no system tray is available' in app.output(), 40)),
                     'the app says that no system tray is available')
        checks.check(not d.watcher_has_host() and not d.sni_items(), 'no tray host is on the bus')
        checks.require(bool(d.wait_until(app_windows, 20)), 'the app window "Solvane" opens at start')
        # The AppIndicator extension is installed and off (the rig enables none): the window offers it.
        checks.check(d.gnome_extension_state(APPINDICATOR) == 'INITIALIZED',
                     'the AppIndicator extension is installed and off (%s)' % d.gnome_extension_state(APPINDICATOR))
        window = d.wait_until(lambda: window_rows(empty, 8), 10)
        checks.require(bool(window), 'the app window shows its title bar and the eight entries of the menu')
        d.keep(window['image'], 'app-window-at-start')
        # the hint's text (one or two lines) and its button
        checks.check(len(window['hint']) >= 2, 'the window shows the AppIndicator hint and its button above the '
                     'entries (%d rows)' % len(window['hint']))
        checks.check(app.running(), 'the app keeps running')

        # Keep Awake opens its choices under the entry; Indefinitely there takes the idle lock.
        before = window['image']
        row = window['entries'][-FROM_END['Keep Awake']]
        click_entry(window, 'Keep Awake')
        found = [None]

        def choices():
            now = d.shot()
            found[0] = d.popup_box(before, now, row[1] + 1)
            return found[0] and len(d.menu_rows(now, found[0])) >= 5
        opened = d.wait_until(choices, 5, 0.5)
        if not opened:   # GNOME 48's Xwayland now and then drops the first click into a fresh window
            log('no choices after the first click: clicking Keep Awake again')
            d.move(window['box'][0] + 60, window['title'][0])
            click_entry(window, 'Keep Awake')
            opened = d.wait_until(choices, 10, 0.5)
        if checks.check(bool(opened), 'Keep Awake in the window opens its choices'):
            image = d.settled(found[0])
            box = d.popup_box(before, image, row[1] + 1) or found[0]
            d.keep(image, 'keep-awake-in-the-window')
            d.save_crop(image, (window['box'][0], window['box'][1], max(box[2], window['box'][2]) + 4,
                                max(box[3], window['box'][3]) + 4), 'keep-awake-in-the-window')
            first = d.menu_rows(image, box)[0]
            d.click(box[0] + 60, (first[0] + first[1]) // 2)   # Indefinitely
        lock = d.wait_until(held, 20)
        checks.check(bool(lock) and lock[0][0] == 'idle' and lock[0][3] == 'block' and 'indefinitely' in lock[0][2],
                     'Indefinitely, chosen in the window, takes the idle lock (%s)' % lock)
        # awake: the status line, Stop Keeping Awake and the rest
        window = d.wait_until(lambda: window_rows(empty, 9), 10)
        if checks.check(bool(window), 'the window shows Stop Keeping Awake among its entries'):
            d.keep(window['image'], 'app-window-keeping-awake')
            click_entry(window, 'Stop Keeping Awake')
            checks.check(bool(d.wait_until(lambda: not held(), 20)),
                         'Stop Keeping Awake, clicked in the window, ends the lock')

        # The window entries, clicked, open their windows (Settings… also with Ctrl+, in the window); Escape
        # closes each, then the app window; the app runs on.
        settings = lambda: app_windows('Solvane Settings')  # noqa: E731
        for label, title, shot in (
                ("What's Keeping My Computer Awake?", "What's Keeping My Computer Awake — Solvane", 'why'),
                ('Schedule Sleep or Shut Down…', 'Schedule — Solvane', 'schedule'),
                ('Settings…', 'Solvane Settings', 'settings')):
            # not awake, with the line of how the last session ended
            window = d.wait_until(lambda: window_rows(empty, 9), 10)
            if not checks.check(bool(window), 'the app window shows its entries before %s' % label):
                break
            click_entry(window, label)
            opened = d.wait_until(lambda: [w for w in app_windows(title) if w['focused']], 15)
            checks.check(bool(opened), '%s, clicked in the app window, opens "%s"' % (label, title))
            d.shot(shot + '-from-the-app-window')
            d.key('Escape')
            checks.check(bool(d.wait_until(lambda: not app_windows(title), 10)), 'Escape closes "%s"' % title)
        d.wait_until(lambda: any(w['focused'] for w in app_windows()), 5)
        d.key('ctrl+comma')
        checks.check(bool(d.wait_until(settings, 15)), 'Ctrl+, in the app window opens the settings')
        d.wait_until(lambda: [w for w in settings() if w['focused']], 5)   # GNOME 48 focuses it a moment later
        d.key('Escape')
        checks.check(bool(d.wait_until(lambda: not settings(), 10)), 'Escape closes them')
        d.wait_until(lambda: any(w['focused'] for w in app_windows()), 5)
        d.key('Escape')
        checks.check(bool(d.wait_until(lambda: not app_windows(), 10)), 'Escape closes the app window')
        checks.check(app.running(), 'closing the window does not end the app')

        # Started again from the app grid: the second copy quits, the first shows its window.
        second = d.App(app_program, tool_program, name='second')
        second.start()
        checks.check(bool(second.wait_gone(20)) and second.process.returncode == 0, 'a second copy ends by itself')
        checks.check(bool(d.wait_until(app_windows, 15)), 'the second launch brings up the app window')
        d.shot('app-window-on-second-launch')

        status, out = app.tool('keep_awake', '--duration', '1h')
        checks.check(status == 0, 'the tool hands keep_awake to the app (%d: %s)' % (status, out.strip()))
        checks.check(bool(d.wait_until(held, 20)), 'the app takes the idle lock (%s)' % held())
        d.settled((0, 0, empty.w - 1, empty.h - 1))
        d.shot('app-window-keeping-awake-for-the-tool')
        status, _ = app.tool('stop_keep_awake')
        checks.check(status == 0 and bool(d.wait_until(lambda: not held(), 20)), 'stop_keep_awake ends the lock')

        # Turn On AppIndicator, clicked: the extension runs, the app's icon registers with it and the hint goes.
        window = d.wait_until(lambda: window_rows(empty, 9), 10)
        if checks.check(bool(window) and len(window['hint']) >= 2, 'the window shows the hint again'):
            click_row(window, window['hint'][-1])
            enabled = d.wait_until(lambda: d.gnome_extension_state(APPINDICATOR) == 'ENABLED', 15)
            checks.check(bool(enabled), 'Turn On AppIndicator, clicked, turns the extension on (%s)'
                         % d.gnome_extension_state(APPINDICATOR))
            find_icon(checks, 'appindicator', empty)   # registered with the new host and drawn in the top bar
            after = d.wait_until(lambda: (lambda w: w if w and not w['hint'] else None)(window_rows(empty, 9)), 10)
            checks.check(bool(after), 'the hint leaves the window')
            d.shot('icon-after-the-extension-came')
            if after:
                # Quit Solvane, clicked in the window, ends the app; its icon leaves the top bar.
                click_entry(after, 'Quit Solvane')
                checks.check(bool(app.wait_gone(20)) and app.process.returncode == 0,
                             'Quit Solvane, clicked in the app window, ends the app (%s)' % app.process.returncode)
                checks.check(bool(d.wait_until(lambda: not d.sni_items(), 10)), 'the icon leaves the watcher')
    finally:
        app.stop()
    return checks.finish()


def warning_panel(checks, app):
    """sway: a sleep a minute away brings the warning panel, centred on the screen; Escape in it cancels."""
    status, out = app.tool('schedule_power', '--action', 'sleep', '--at', '1m')
    checks.check(status == 0, 'the tool schedules a sleep (%d: %s)' % (status, out.strip()))
    shown = d.wait_until(app_windows, 20)
    if not checks.check(bool(shown), 'the one-minute warning panel appears'):
        return
    x, y, w, h = shown[0]['rect']
    width, height = int(d.os.environ.get('RIG_SCREEN_W', 1280)), int(d.os.environ.get('RIG_SCREEN_H', 800))
    centre = (x + w // 2, y + h // 2)
    checks.check(abs(centre[0] - width // 2) <= 40 and abs(centre[1] - height // 2) <= 60,
                 'the warning panel is centred on the screen (%s, screen %dx%d)' % (shown[0]['rect'], width, height))
    d.shot('warning-panel')
    # It is not missed: sway focuses it, as every new window (an unfocused one would be marked urgent; Qt 6.4's
    # Wayland windows ignore QApplication::alert, so here that mark would never come), and a notification says
    # what the panel says.
    panel = shown[0]
    checks.check(panel['focused'] or panel['urgent'], 'sway focuses the warning panel or marks it urgent '
                 '(focused %s, urgent %s)' % (panel['focused'], panel['urgent']))
    told = d.wait_until(lambda: [n for n in d.notifications() if n['body'].startswith('Your computer will sleep in')],
                        10)
    checks.check(bool(told) and told[0]['app'] == 'Solvane' and told[0]['summary'] == 'Solvane',
                 'a notification tells of the coming sleep (%s)' % (told or d.notifications()))
    # The icon showed the session that started and ended before: no notification told of it.
    others = [n['body'] for n in d.notifications() if not n['body'].startswith('Your computer will sleep in')]
    checks.check(not others, 'with the icon in the tray, the session sent no notifications (%s)' % others)
    # The panel does not take the keyboard by itself: a click on its edge gives it, Escape is its Cancel.
    d.click(x + 8, y + h // 2)
    d.wait_until(lambda: any(w['focused'] for w in app_windows()), 5)
    d.key('Escape')
    checks.check(bool(d.wait_until(lambda: not app_windows(), 10)), 'Escape in the warning panel closes it')
    checks.check(bool(d.wait_until(lambda: not (app.state() or {}).get('schedule'), 10)),
                 'and cancels the sleep (%s)' % (app.state() or {}).get('schedule'))


def wayland_left_click(checks, app, icon):
    """sway + waybar: a left click on the icon opens the app window (no menu of the app's own), Escape closes it."""
    x, y = (icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2
    ours = lambda: [w for w in d.sway_windows() if w['pid'] == app.process.pid]  # noqa: E731
    for _ in range(2):
        d.click(x, y, 'left')
        if d.wait_until(lambda: app_windows(), 8):
            break
    shown = app_windows()
    if checks.check(bool(shown), 'a left click on the icon opens the app window "Solvane"'):
        d.wait_until(lambda: False, 1)
        checks.check([w['name'] for w in ours()] == ['Solvane'],
                     'the app shows no other window of its own (%s)' % [w['name'] for w in ours()])
        d.keep(d.shot(), 'app-window-from-a-left-click')
        # Its entries work: Ctrl+S is Stop Keeping Awake, as in the menu.
        d.wait_until(lambda: any(w['focused'] for w in app_windows()), 5)
        d.key('ctrl+s')
        checks.check(bool(d.wait_until(lambda: not d.locks_of(), 10)),
                     'Ctrl+S in the app window stops keeping awake: the idle lock ends')
        d.key('Escape')
        checks.check(bool(d.wait_until(lambda: not app_windows(), 10)), 'Escape closes the app window')
    checks.check(app.running(), 'the app runs on')


def main(argv):
    if len(argv) != 4 or argv[1] not in ('waybar', 'appindicator', 'none'):
        print(__doc__, file=sys.stderr)
        return 2
    log('rig ready in', d.os.environ.get('RIG_READY_SECS'), 's')
    if argv[1] == 'none':
        # The window offers the extension only where it is installed, as the desktops' package list has it.
        if not d.os.path.isdir('/usr/share/gnome-shell/extensions/' + APPINDICATOR):
            print('tray_test.py: SKIP, missing: gnome-shell-extension-appindicator', file=sys.stderr)
            return 77
        return stock_gnome(argv[2], argv[3])
    return tray(argv[1], argv[2], argv[3])


if __name__ == '__main__':
    sys.exit(main(sys.argv))
