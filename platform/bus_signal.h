// Wakes the running app when the tool has dropped a command into the mailbox: a signal on the user's
// session bus that the app listens for. Fire and forget: the app's own timer still finds the command
// when no bus is there or the signal is lost.
#ifndef SOLVANE_PLATFORM_BUS_SIGNAL_H_
#define SOLVANE_PLATFORM_BUS_SIGNAL_H_

#include <string>
#include <string_view>

namespace solvane::platform {

// A distributed notification's name as the bus signal that carries it: the interface is the name up
// to its last dot, the member what follows ("com.fennick.solvane.command" is interface
// "com.fennick.solvane", member "command"). The tool posts the signal and the app watches for it.
struct BusSignalName {
  std::string interface;
  std::string member;

  friend bool operator==(const BusSignalName&, const BusSignalName&) = default;
};
// `notificationName` holds at least one dot.
BusSignalName busSignalName(std::string_view notificationName);

// Emits `interface`.`member` without arguments from `objectPath` on the session bus
// (DBUS_SESSION_BUS_ADDRESS, else the user's standard session bus). False when there is no bus to
// post on; nothing is posted then.
bool postSessionSignal(const std::string& objectPath, const std::string& interface,
                       const std::string& member);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_BUS_SIGNAL_H_
