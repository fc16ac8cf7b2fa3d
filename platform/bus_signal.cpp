#include "platform/bus_signal.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

BusSignalName busSignalName(std::string_view notificationName) {
  const size_t dot = notificationName.rfind('.');
  return {std::string(notificationName.substr(0, dot)), std::string(notificationName.substr(dot + 1))};
}

bool postSessionSignal(const std::string& objectPath, const std::string& interface,
                       const std::string& member) {
  try {
    std::unique_ptr<sdbus::IConnection> connection = openBus(Bus::session);
    std::unique_ptr<sdbus::IObject> object = busObject(*connection, objectPath);
    object->emitSignal(member).onInterface(interface);
    // The connection flushes its queue when it closes, so the signal has left once this returns.
    return true;
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace solvane::platform
