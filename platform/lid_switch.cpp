#include "platform/lid_switch.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

bool acpiListsLid(const std::filesystem::path& procRoot) {
  std::error_code error;
  std::filesystem::directory_iterator entries(procRoot / "acpi/button/lid", error);
  return !error && entries != std::filesystem::directory_iterator();
}

// The sw capability is a bitmap printed as hexadecimal words, most significant first; SW_LID is bit 0
// of the last word.
bool inputReportsLid(const std::filesystem::path& sysRoot) {
  std::error_code error;
  for (const auto& device : std::filesystem::directory_iterator(sysRoot / "class/input", error)) {
    std::ifstream file(device.path() / "capabilities/sw");
    std::string word;
    std::string last;
    while (file >> word) last = word;
    if (last.empty()) continue;
    try {
      if (std::stoull(last, nullptr, 16) & 1u) return true;
    } catch (const std::exception&) {
      // Not a bitmap: not a lid.
    }
  }
  return false;
}

bool logindSaysClosed(std::chrono::milliseconds timeout) {
  try {
    auto connection = openBus(Bus::system, timeout);
    auto proxy = busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
    sdbus::Variant closed;
    proxy->callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withTimeout(timeout)
        .withArguments("org.freedesktop.login1.Manager", "LidClosed")
        .storeResultsTo(closed);
    return closed.containsValueOfType<bool>() && closed.get<bool>();
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace

bool hasLid(const LidSources& sources) {
  return acpiListsLid(sources.procRoot) || inputReportsLid(sources.sysRoot) ||
         logindSaysClosed(sources.busTimeout);
}

}  // namespace solvane::platform
