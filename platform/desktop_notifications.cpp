#include "platform/desktop_notifications.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace solvane::platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Let the service choose how long the notification stays.
constexpr int32_t kServerDefaultExpiry = -1;

}  // namespace

SessionBusNotifications::SessionBusNotifications(std::optional<std::string> busAddress,
                                                 std::chrono::milliseconds timeout)
    : busAddress_(std::move(busAddress)), timeout_(timeout) {}

bool SessionBusNotifications::available() {
  try {
    auto connection = openSessionBus(busAddress_, timeout_);
    auto proxy = busProxy(*connection, kService, kObjectPath);
    std::vector<std::string> capabilities;
    proxy->callMethod("GetCapabilities")
        .onInterface(kInterface)
        .withTimeout(timeout_)
        .storeResultsTo(capabilities);
    return true;
  } catch (const sdbus::Error&) {
    return false;
  }
}

bool SessionBusNotifications::deliver(const DesktopNotification& notification) {
  return show(notification).has_value();
}

std::optional<uint32_t> SessionBusNotifications::show(const DesktopNotification& notification) {
  try {
    auto connection = openSessionBus(busAddress_, timeout_);
    auto proxy = busProxy(*connection, kService, kObjectPath);
    std::map<std::string, sdbus::Variant> hints;
    if (!notification.desktopEntry.empty())
      hints["desktop-entry"] = sdbus::Variant(notification.desktopEntry);
    // Vendor hints must start with "x-"; services that do not know it ignore it.
    if (!notification.identifier.empty())
      hints["x-solvane-identifier"] = sdbus::Variant(notification.identifier);
    uint32_t id = 0;
    proxy->callMethod("Notify")
        .onInterface(kInterface)
        .withTimeout(timeout_)
        .withArguments(notification.appName, notification.replaces, notification.icon, notification.title,
                       notification.body, std::vector<std::string>(), hints, kServerDefaultExpiry)
        .storeResultsTo(id);
    return id;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

DesktopNotifications& defaultDesktopNotifications() {
  static SessionBusNotifications notifications;
  return notifications;
}

}  // namespace solvane::platform
