'''A settings portal (org.freedesktop.portal.Settings) for tests.

"parameters" holds the settings it knows, as {"namespace key": [signature, value]}; "boxing" is
"double" (Read's documented answer: the value inside a second variant) or "single". A test changes a
setting, as the desktop would, through Change(namespace, key, value) on CHANGE_IFACE: Read answers the
new value from then on and the portal emits SettingChanged.
'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False
CHANGE_IFACE = 'com.fennick.solvane.test.PortalSettings'

_TYPES = {'u': dbus.UInt32, 'b': dbus.Boolean, 's': dbus.String}


def load(mock, parameters):
    settings = {}
    for name, (signature, value) in parameters.get('settings', {}).items():
        settings[name] = _TYPES[signature](value)
    level = 2 if parameters.get('boxing', 'double') == 'double' else 1

    def read(self, namespace, key):
        value = settings.get(f'{namespace} {key}')
        if value is None:
            raise dbus.exceptions.DBusException('Requested setting not found',
                                                name='org.freedesktop.portal.Error.NotFound')
        return type(value)(value, variant_level=level)

    mock.AddMethods(MAIN_IFACE, [('Read', 'ss', 'v', read)])

    def change(self, namespace, key, value):
        settings[f'{namespace} {key}'] = type(value)(value)
        self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv', [namespace, key, type(value)(value, variant_level=1)])

    mock.AddMethods(CHANGE_IFACE, [('Change', 'ssv', '', change)])
