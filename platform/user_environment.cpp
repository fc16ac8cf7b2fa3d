#include "platform/user_environment.h"

#include <sdbus-c++/sdbus-c++.h>

#include <array>
#include <string_view>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

constexpr std::array<std::string_view, 9> kDesktopNames{
    "DISPLAY",          "WAYLAND_DISPLAY",     "XAUTHORITY",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",  "QT_QPA_PLATFORM",     "QT_QPA_PLATFORMTHEME"};

}  // namespace

std::optional<std::vector<std::string>> userManagerEnvironment(const std::optional<std::string>& busAddress,
                                                               std::chrono::milliseconds timeout) {
  constexpr const char* kManager = "org.freedesktop.systemd1";
  try {
    auto connection = openSessionBus(busAddress, timeout);
    // Only a running manager: the bus must not start one.
    if (!nameHasOwner(*connection, kManager, timeout)) return std::nullopt;
    auto manager = busProxy(*connection, kManager, "/org/freedesktop/systemd1");
    sdbus::Variant value;
    manager->callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withTimeout(timeout)
        .withArguments(std::string("org.freedesktop.systemd1.Manager"), std::string("Environment"))
        .storeResultsTo(value);
    if (!value.containsValueOfType<std::vector<std::string>>()) return std::nullopt;
    return value.get<std::vector<std::string>>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

std::optional<std::map<std::string, std::string>> desktopVariables(
    const std::vector<std::string>& assignments) {
  std::map<std::string, std::string> picked;
  for (std::string_view name : kDesktopNames) picked[std::string(name)] = "";
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = assignment.substr(0, equals);
    for (std::string_view wanted : kDesktopNames) {
      if (name == wanted) picked[name] = assignment.substr(equals + 1);
    }
  }
  if (picked["DISPLAY"].empty() && picked["WAYLAND_DISPLAY"].empty()) return std::nullopt;
  return picked;
}

}  // namespace solvane::platform
