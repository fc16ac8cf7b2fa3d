#include "platform/desktop_notifications.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace solvane::platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Let the service choose how long the notification stays.
constexpr int32_t kServerDefaultExpiry = -1;

std::vector<std::string> capabilitiesOf(sdbus::IProxy& proxy, std::chrono::milliseconds timeout) {
  std::vector<std::string> capabilities;
  proxy.callMethod("GetCapabilities")
      .onInterface(kInterface)
      .withTimeout(timeout)
      .storeResultsTo(capabilities);
  return capabilities;
}

uint32_t notify(sdbus::IProxy& proxy, const DesktopNotification& notification,
                const std::vector<std::string>& actions, std::chrono::milliseconds timeout) {
  std::map<std::string, sdbus::Variant> hints;
  if (!notification.desktopEntry.empty()) hints["desktop-entry"] = sdbus::Variant(notification.desktopEntry);
  // Vendor hints must start with "x-"; services that do not know it ignore it.
  if (!notification.identifier.empty())
    hints["x-solvane-identifier"] = sdbus::Variant(notification.identifier);
  uint32_t id = 0;
  proxy.callMethod("Notify")
      .onInterface(kInterface)
      .withTimeout(timeout)
      .withArguments(notification.appName, notification.replaces, notification.icon, notification.title,
                     notification.body, actions, hints, kServerDefaultExpiry)
      .storeResultsTo(id);
  return id;
}

}  // namespace

struct SessionBusNotifications::Listener {
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IProxy> proxy;
  sdbus::Slot match;
  std::mutex mutex;
  // What each shown notification's click goes to, by the service's number.
  std::map<uint32_t, std::function<void(const std::string&)>> waiting;

  ~Listener() {
    // Without a bus the connection never opened and no thread runs.
    if (!connection) return;
    // Joins the bus thread before the match and the callbacks go away.
    connection->leaveEventLoop();
    match.reset();
  }

  void heard(sdbus::Message& message) {
    const std::string member(message.getMemberName());
    uint32_t id = 0;
    std::string key;
    std::function<void(const std::string&)> onAction;
    try {
      message >> id;
      if (member == "ActionInvoked") message >> key;
    } catch (const sdbus::Error&) {
      return;
    }
    {
      std::lock_guard lock(mutex);
      auto found = waiting.find(id);
      if (found == waiting.end()) return;
      if (member == "ActionInvoked") onAction = std::move(found->second);
      if (member == "ActionInvoked" || member == "NotificationClosed") waiting.erase(found);
    }
    if (onAction) onAction(key);
  }
};

SessionBusNotifications::~SessionBusNotifications() = default;

std::shared_ptr<SessionBusNotifications::Listener> SessionBusNotifications::listener() {
  std::lock_guard lock(mutex_);
  if (listener_) return listener_;
  auto made = std::make_shared<Listener>();
  made->connection = openSessionBus(busAddress_, timeout_);
  made->proxy = busProxy(*made->connection, kService, kObjectPath);
  // Only the service's own signals: any client of the bus could send one under this interface.
  const std::string rule = std::string("type='signal',sender='") + kService + "',path='" + kObjectPath +
                           "',interface='" + kInterface + "'";
  made->match = addBusMatch(*made->connection, rule,
                            [raw = made.get()](sdbus::Message& message) { raw->heard(message); });
  made->connection->enterEventLoopAsync();
  listener_ = made;
  return made;
}

SessionBusNotifications::SessionBusNotifications(std::optional<std::string> busAddress,
                                                 std::chrono::milliseconds timeout)
    : busAddress_(std::move(busAddress)), timeout_(timeout) {}

bool SessionBusNotifications::available() {
  try {
    auto connection = openSessionBus(busAddress_, timeout_);
    auto proxy = busProxy(*connection, kService, kObjectPath);
    capabilitiesOf(*proxy, timeout_);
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
    if (notification.actions.empty()) {
      auto connection = openSessionBus(busAddress_, timeout_);
      auto proxy = busProxy(*connection, kService, kObjectPath);
      return notify(*proxy, notification, {}, timeout_);
    }
    const std::shared_ptr<Listener> kept = listener();
    Listener& heard = *kept;
    // Asked each time: the service may have been replaced by another since the last notification.
    const std::vector<std::string> capabilities = capabilitiesOf(*heard.proxy, timeout_);
    const bool buttons = std::find(capabilities.begin(), capabilities.end(), "actions") != capabilities.end();
    // The list pairs each action's key with its label.
    std::vector<std::string> actions;
    if (buttons) {
      for (const NotificationAction& action : notification.actions) {
        actions.push_back(action.key);
        actions.push_back(action.label);
      }
    }
    // Held while sending, so that a click that comes at once finds its callback.
    std::lock_guard lock(heard.mutex);
    const uint32_t id = notify(*heard.proxy, notification, actions, timeout_);
    if (buttons && notification.onAction) {
      heard.waiting[id] = notification.onAction;
    } else {
      heard.waiting.erase(id);  // a replaced notification's buttons are gone
    }
    return id;
  } catch (const sdbus::Error&) {
    // The bus may have gone with the connection: the next notification opens a new one.
    std::lock_guard lock(mutex_);
    listener_.reset();
    return std::nullopt;
  }
}

void SessionBusNotifications::withdraw(uint32_t id) {
  std::shared_ptr<Listener> heard;
  {
    std::lock_guard lock(mutex_);
    heard = listener_;
  }
  if (!heard) return;  // only notifications with buttons are withdrawn
  {
    std::lock_guard lock(heard->mutex);
    heard->waiting.erase(id);
  }
  try {
    heard->proxy->callMethod("CloseNotification")
        .onInterface(kInterface)
        .withTimeout(timeout_)
        .withArguments(id);
  } catch (const sdbus::Error&) {
    // Gone already, or no service: nothing is left on the screen either way.
  }
}

DesktopNotifications& defaultDesktopNotifications() {
  static SessionBusNotifications notifications;
  return notifications;
}

}  // namespace solvane::platform
