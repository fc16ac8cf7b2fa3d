'''A status-notifier watcher (org.kde.StatusNotifierWatcher) for tests: it tells Qt that a tray host
runs, so the app shows its tray icon as a StatusNotifierItem on the bus, and lists the items that
registered in RegisteredStatusNotifierItems.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })

    def register(self, service):
        # Qt names its connection's bus name; the item lives at /StatusNotifierItem there.
        items = list(self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems')) + [service]
        self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(items, signature='s'))

    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', register),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
