// postSessionSignal, apart from the signal's name: the tool names the signal before it knows whether
// it will send one, and only sending needs the bus libraries.
#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/bus_signal.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

bool postSessionSignal(const std::string& objectPath, const std::string& interface,
                       const std::string& member) {
  try {
    // The signal has left once this returns: withBus sends what waits, and a connection of this
    // call alone flushes its queue when it closes.
    withBus(Bus::session, kBusOpenLimit, [&](sdbus::IConnection& connection) {
      busObject(connection, objectPath)->emitSignal(member).onInterface(interface);
    });
    return true;
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace solvane::platform
