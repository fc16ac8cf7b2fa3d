#include "platform/gnome_extensions.h"

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <system_error>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"
#include "platform/subprocess.h"

namespace solvane::platform {

namespace {

// GNOME Shell's ExtensionState for an extension that runs.
constexpr double kShellStateEnabled = 1;

}  // namespace

ExtensionState gnomeExtensionState(const std::string& uuid, const std::optional<std::string>& busAddress,
                                   std::chrono::milliseconds timeout) {
  try {
    auto connection = openSessionBus(busAddress, timeout);
    if (!nameHasOwner(*connection, "org.gnome.Shell", timeout)) return ExtensionState::unknown;
    auto shell = busProxy(*connection, "org.gnome.Shell", "/org/gnome/Shell");
    std::map<std::string, sdbus::Variant> info;
    shell->callMethod("GetExtensionInfo")
        .onInterface("org.gnome.Shell.Extensions")
        .withTimeout(timeout)
        .withArguments(uuid)
        .storeResultsTo(info);
    const auto state = info.find("state");
    if (state == info.end() || !state->second.containsValueOfType<double>()) return ExtensionState::unknown;
    return state->second.get<double>() == kShellStateEnabled ? ExtensionState::enabled
                                                             : ExtensionState::disabled;
  } catch (const sdbus::Error&) {
    return ExtensionState::unknown;
  }
}

bool enableGnomeExtension(const std::string& uuid) {
  const std::optional<std::string> program = programInPath("gnome-extensions");
  if (!program) return false;
  try {
    return runAndCapture(*program, {"enable", uuid}).status == 0;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace solvane::platform
