#!/usr/bin/python3
"""The app of this build on KDE Plasma, run inside plasma.sh:

  plasma.sh -- plasma_test.py APP TOOL

The icon in Plasma's system tray; a left click opens the app window, where Keep Awake > Indefinitely takes
the session's lock in logind, which Plasma's power management lists with its reason (the battery applet,
Power Management here, shows it) and which holds Plasma's own idle suspend; a sleep a minute away brings the
warning panel, Escape in it cancels; a right click shows the exported menu, where Quit ends the app and
every hold. (The exported menu's submenus do not open in the headless Plasma: see README.md.) Pictures of
each step go to the rig's out folder. Exit status 0 when every check passed.
"""
import sys

sys.dont_write_bytecode = True   # nothing written into the source tree
import desktop as d  # noqa: E402
from desktop import log  # noqa: E402

# Plasma's default panel, along the bottom of the screen; the system tray sits at its right, left of the clock.
PANEL = 44


def session_call(dest, path, iface, method):
    from gi.repository import Gio
    conn = Gio.bus_get_sync(Gio.BusType.SESSION)
    try:
        return conn.call_sync(dest, path, iface, method, None, None, 0, int(10000 * d.SLOW), None).unpack()
    except Exception as error:   # noqa: BLE001 - a missing service reads as nothing held
        log('call failed:', method, error)
        return None


def plasma_inhibitions():
    """What Plasma's power management lists as blocking sleep, as its battery applet shows it: [(app, reason)]."""
    reply = session_call('org.kde.Solid.PowerManagement', '/org/kde/Solid/PowerManagement/PolicyAgent',
                          'org.kde.Solid.PowerManagement.PolicyAgent', 'ListInhibitions')
    return [tuple(entry) for entry in reply[0]] if reply else []


def idle_suspend_held():
    """Whether Plasma's own idle suspend is held (the freedesktop inhibit interface's answer)."""
    reply = session_call('org.freedesktop.PowerManagement', '/org/freedesktop/PowerManagement/Inhibit',
                          'org.freedesktop.PowerManagement.Inhibit', 'HasInhibit')
    return bool(reply and reply[0])


def tray_area(image):
    return (image.w // 2, image.h - PANEL, image.w - 1, image.h - 1)


def blobs(image, box, background, gap=4):
    """The column ranges of what is drawn on `background` in box, split where `gap` clear columns are."""
    x0, y0, x1, y1 = image.region(box)
    ink = [any(d.differs(image.pixel(x, y), background, 40) for y in range(y0, y1 + 1)) for x in range(x0, x1 + 1)]
    found, start, clear = [], None, 0
    for i, inked in enumerate(ink + [False] * gap):
        if inked:
            start, clear = (i if start is None else start), 0
        elif start is not None:
            clear += 1
            if clear >= gap:
                found.append((x0 + start, x0 + i - clear))
                start = None
    return found


def tray_items(image):
    """What the panel shows in its right half (tray icons, the expander, the clock): column ranges."""
    x0, y0, x1, y1 = tray_area(image)
    band = (x0, y0 + 4, x1, y1 - 4)
    return blobs(image, band, image.most_common(band))


def find_icon(checks, empty):
    """Waits for the app's item at the watcher and for its icon in the panel's tray: the one item there that
    the empty panel did not show -> ((x0, y0, x1, y1), item)."""
    items = d.wait_until(d.sni_items, 40)
    checks.require(bool(items), 'the app registers its StatusNotifierItem (%s)' % items)
    before = tray_items(empty)
    found = [None]

    def same(a, image, b):
        if a[1] - a[0] != b[1] - b[0]:
            return False
        return sum(d.differs(empty.pixel(a[0] + i, y), image.pixel(b[0] + i, y), 40)
                   for i in range(a[1] - a[0] + 1) for y in range(empty.h - PANEL, empty.h)) < 10

    def drawn():
        # One item more than before; the items left of it look as they did (the clock's minute may not).
        now = d.shot()
        spans = tray_items(now)
        if len(spans) != len(before) + 1:
            return False
        new = next((i for i, old in enumerate(before) if not same(old, now, spans[i])), len(before))
        if spans[new][1] - spans[new][0] >= 8:
            found[0] = (spans[new], now)
            return True
        return False
    if not d.wait_until(drawn, 40, 0.5):
        # What the tray showed instead, for whoever reads the failure.
        last = d.shot()
        d.keep(last, 'tray-without-the-icon')
        log('tray items before', before, 'now', tray_items(last))
        checks.require(False, 'the icon appears in the system tray')
    (x0, x1), image = found[0]
    box = (x0, image.h - PANEL + 4, x1, image.h - 5)
    log('icon at', box, 'items', items)
    d.keep(image, 'icon-in-the-tray')
    d.save_crop(image, (x0 - 40, image.h - PANEL, min(image.w - 1, x1 + 200), image.h - 1), 'icon-in-the-tray', 3)
    return box, items[0]


def popup(before, image, narrow=True, bottom=None):
    """What appeared above the panel (or above row `bottom`): a menu, a window, a popup, narrowed to its own
    background unless it is see-through, or None."""
    bottom = image.h - PANEL - 1 if bottom is None else bottom
    box = d.changed_box(before, image, (0, 0, image.w - 1, bottom), min_per_row=40)
    if not box or box[3] - box[1] < 40:
        return None
    if not narrow:
        return box
    # without the shadow: the rows and columns that are mostly the popup's own background
    background = image.most_common(box)
    x0, y0, x1, y1 = box
    fill = [[not d.differs(image.pixel(x, y), background, 8) for x in range(x0, x1 + 1)] for y in range(y0, y1 + 1)]
    rows = [y0 + i for i, row in enumerate(fill) if sum(row) >= 40]
    columns = [x0 + j for j in range(x1 - x0 + 1) if sum(row[j] for row in fill) >= 40]
    return (columns[0], rows[0], columns[-1], rows[-1]) if rows and columns else box


def shown(before, timeout=15, narrow=True, bottom=None):
    """Waits for something to appear above the panel and stand still -> (image, box) or None."""
    box = d.wait_until(lambda: popup(before, d.shot(), narrow, bottom), timeout, 0.3)
    if not box:
        return None
    image = d.settled((0, 0, before.w - 1, before.h - PANEL - 1))
    return image, popup(before, image, narrow, bottom) or box


def centred(box, image, slack=(40, 60)):
    cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
    return abs(cx - image.w // 2) <= slack[0] and abs(cy - (image.h - PANEL) // 2) <= slack[1]


# The app window's entries counted from its end, where they stand still while no sleep is scheduled.
FROM_END = {'Quit Solvane': 1, 'Settings…': 2, "What's Keeping My Computer Awake?": 3,
            'Schedule Sleep or Shut Down…': 4, 'Keep Display On': 5, 'When Done': 6, 'Keep Awake': 7}


def plasma(app_program, tool_program):
    checks = d.Checks()
    # A busy machine leaves the screen black and still for a while before plasmashell draws: the panel's
    # tray first, then the wallpaper a few seconds later; the empty desktop is the one that then stands still.
    if not checks.check(bool(d.wait_until(lambda: tray_items(d.shot()), 60, 0.5)), "Plasma's panel shows its tray"):
        return checks.finish()
    empty = d.settled((0, 0, d.SCREEN_W - 1, d.SCREEN_H - 1), 20)
    d.keep(empty, 'desktop-before-the-app')
    app = d.App(app_program, tool_program)
    app.start()
    try:
        icon, item = find_icon(checks, empty)
        x, y = (icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2
        entries = d.exported_menu(item)
        titles = [e['label'] for e in d.shown_entries(entries)]
        log('exported menu:', titles)

        # A left click: the app window, centred, with the menu's entries.
        before = d.shot()
        d.click(x, y, 'left')
        window = shown(before)
        checks.require(bool(window), 'a left click on the icon opens the app window')
        image, box = window
        d.keep(image, 'app-window-from-a-left-click')
        checks.check(centred(box, image), 'the app window is centred on the screen (%s)' % (box,))
        rows = d.menu_rows(image, box)
        # under the title bar (another colour): the status line, then the entries
        checks.require(len(rows) >= len(FROM_END) + 1, 'the window shows its status and entries (%d rows)' % len(rows))

        # Keep Awake > Indefinitely in the window: the session's idle lock in logind, listed by Plasma.
        keep = rows[-FROM_END['Keep Awake']]
        d.click(box[0] + 60, (keep[0] + keep[1]) // 2)
        choices = d.wait_until(lambda: d.changed_box(image, d.shot(), (box[0], keep[1] + 2, image.w - 1,
                                                                       image.h - PANEL - 1), min_per_row=40), 10, 0.3)
        if checks.check(bool(choices), 'Keep Awake in the window opens its choices'):
            now = d.settled(choices)
            choices = d.changed_box(image, now, (box[0], keep[1] + 2, image.w - 1, image.h - PANEL - 1),
                                    min_per_row=40) or choices
            d.keep(now, 'keep-awake-choices')
            first = d.menu_rows(now, choices)[0]
            d.click(choices[0] + 60, (first[0] + first[1]) // 2)   # Indefinitely
        lock = d.wait_until(d.locks_of, 20)
        checks.check(bool(lock) and lock[0][0] == 'idle' and lock[0][3] == 'block' and 'indefinitely' in lock[0][2],
                     "Indefinitely takes the session's idle lock in logind (%s)" % lock)
        listed = d.wait_until(plasma_inhibitions, 10)
        checks.check(listed == [('Solvane', 'keep awake indefinitely')],
                     "Plasma's power management lists Solvane's hold with its reason (%s)" % listed)
        checks.check(bool(d.wait_until(idle_suspend_held, 10)), "Plasma's own idle suspend is held")
        d.shot('keeping-awake')
        d.key('Escape')   # the window closes
        d.wait_until(lambda: not popup(empty, d.shot()), 10)

        # The battery applet (Power Management, in the tray's hidden items): Solvane and its reason.
        spans = tray_items(d.shot())
        clock = max(spans[-3:], key=lambda s: s[1] - s[0])
        arrow = spans[spans.index(clock) - 1]
        before = d.shot()
        d.click((arrow[0] + arrow[1]) // 2, y)
        expanded = shown(before, narrow=False)   # Plasma's popups let the wallpaper through
        if checks.check(bool(expanded), "the tray's arrow shows its hidden items"):
            image, box = expanded
            d.keep(image, 'hidden-tray-items')
            # its grid: Notifications, Clipboard, Power Management, Disks & Devices, each 108 pixels wide
            d.click(box[0] + 4 + 108 * 2 + 54, box[1] + 85)
            time_to_draw = d.wait_until(lambda: d.changed_box(image, d.shot(), box), 10, 0.3)
            applet = d.settled(box)
            d.keep(applet, 'power-management-applet')
            d.save_crop(applet, (box[0], box[1], box[2], min(box[3], box[1] + 120)), 'power-management-applet', 2)
            checks.check(bool(time_to_draw), 'the Power Management applet opens (see power-management-applet.png)')
            d.key('Escape')
            d.wait_until(lambda: not popup(empty, d.shot()), 10)

        # The warning panel: a sleep a minute away brings it, centred; Escape in it cancels the sleep.
        before = d.shot()
        status, out = app.tool('schedule_power', '--action', 'sleep', '--at', '1m')
        checks.check(status == 0, 'the tool schedules a sleep (%d: %s)' % (status, out.strip()))
        # (the screen's upper three quarters: Plasma shows the notification that comes with it in the corner)
        panel = shown(before, 20, bottom=before.h * 3 // 4)
        if checks.check(bool(panel), 'the one-minute warning panel appears'):
            image, box = panel
            d.keep(image, 'warning-panel')
            checks.check(centred(box, image), 'the warning panel is centred on the screen (%s)' % (box,))
            d.click(box[0] + 8, (box[1] + box[3]) // 2)
            d.key('Escape')
            checks.check(bool(d.wait_until(lambda: not (app.state() or {}).get('schedule'), 10)),
                         'Escape in the warning panel cancels the sleep (%s)' % (app.state() or {}).get('schedule'))
            d.wait_until(lambda: not popup(before, d.shot()), 10)

        # A right click: the exported menu, above the panel; Quit Solvane there ends the app and every hold.
        before = d.shot()
        d.click(x, y, 'right')
        menu = shown(before)
        if checks.check(bool(menu), 'a right click on the icon shows the menu'):
            image, box = menu
            d.keep(image, 'menu-of-the-tray')
            d.save_crop(image, (box[0] - 4, box[1] - 4, box[2], image.h - 1), 'menu-of-the-tray')
            rows = d.menu_rows(image, box)
            titles = [e['label'] for e in d.shown_entries(d.exported_menu(item))]
            if checks.check(len(rows) == len(titles) and titles[-1] == 'Quit Solvane',
                            'the menu shows one row per entry, Quit Solvane last (%d rows, %s)' % (len(rows), titles)):
                d.click(box[0] + 60, (rows[-1][0] + rows[-1][1]) // 2)
                checks.check(bool(app.wait_gone(20)) and app.process.returncode == 0,
                             'Quit Solvane, chosen in the menu, ends the app (%s)' % app.process.returncode)
                checks.check(bool(d.wait_until(lambda: not d.locks_of(), 10)), 'the lock in logind ends with it')
                checks.check(bool(d.wait_until(lambda: not plasma_inhibitions() and not idle_suspend_held(), 10)),
                             'and so does the hold Plasma listed (%s)' % plasma_inhibitions())
                checks.check(bool(d.wait_until(lambda: not d.sni_items(), 10)), 'the icon leaves the tray')
                d.shot('after-quit')
            else:
                d.key('Escape')
    except d.Stop:
        pass
    finally:
        app.stop()
    return checks.finish()


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    log('rig ready in', d.os.environ.get('RIG_READY_SECS'), 's')
    return plasma(argv[1], argv[2])


if __name__ == '__main__':
    sys.exit(main(sys.argv))
