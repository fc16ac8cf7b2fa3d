#include "platform/bus_signal.h"

namespace solvane::platform {

BusSignalName busSignalName(std::string_view notificationName) {
  const size_t dot = notificationName.rfind('.');
  return {std::string(notificationName.substr(0, dot)), std::string(notificationName.substr(dot + 1))};
}

}  // namespace solvane::platform
