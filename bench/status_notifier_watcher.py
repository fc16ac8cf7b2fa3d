'''A status-notifier watcher (org.kde.StatusNotifierWatcher) for the app benchmarks: it tells Qt that a
tray host runs, and appends the monotonic time of each item's registration, one per line, to the file
named by the "record" parameter.
'''

import time

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    record = parameters['record']
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })

    def register(self, service):
        with open(record, 'a') as f:
            f.write(f'{time.monotonic()}\n')

    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', register),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
