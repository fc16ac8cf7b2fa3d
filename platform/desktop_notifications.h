// Desktop notifications: the battery model's alerts shown by the desktop's notification service
// (org.freedesktop.Notifications on the user's session bus). The battery model asks once whether a
// service is there and then hands each alert over; when there is no bus, no service, or the service
// refuses, it shows the alert in a window of its own instead.
//
// Every call waits a bounded time for the answer, so the calls block but may be made from any thread;
// the battery model makes them off the GUI thread. A notification with buttons goes out on one
// connection kept open for the clicks, since some services tell only the sender which was clicked;
// the others open a connection of their own.
#ifndef SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_
#define SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

// A button on a notification: its key comes back when the user clicks it.
struct NotificationAction {
  std::string key;
  std::string label;
};

struct DesktopNotification {
  std::string appName;       // shown by the service as the sender
  std::string desktopEntry;  // the sender's desktop entry id, so the service can group and theme it
  std::string identifier;    // the caller's own name for this notification
  std::string title;
  std::string body;
  std::string icon;  // the sender's icon beside the text: an icon theme name or a file:// address
  // The service's number of an earlier notification this one takes the place of; 0 for none.
  uint32_t replaces = 0;
  // Buttons, offered only where the service lists the "actions" capability; elsewhere the notification
  // goes out without them. `onAction` gets the key of the one clicked, on a thread of the bus, at most
  // once per notification.
  std::vector<NotificationAction> actions;
  std::function<void(const std::string& key)> onAction;
};

class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;

  // Whether a notification service answers; a service the bus can start on demand is started.
  virtual bool available() = 0;
  // Shows one notification at once with the service's default sound. False when there is no bus or
  // no service, or the service refused it.
  virtual bool deliver(const DesktopNotification& notification) = 0;
  // As deliver, and the service's number for the notification, which a later one may replace; none
  // where deliver would say false.
  virtual std::optional<uint32_t> show(const DesktopNotification& notification) {
    return deliver(notification) ? std::optional<uint32_t>(0) : std::nullopt;
  }
  // Takes the notification `id` (from show) off the screen, so its buttons cannot act on something that
  // has passed; its `onAction` is not called after this.
  virtual void withdraw(uint32_t id) { (void)id; }
};

class SessionBusNotifications : public DesktopNotifications {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

  // `busAddress`: a D-Bus address to use instead of the user's session bus. `timeout` bounds
  // connecting and each method call.
  explicit SessionBusNotifications(std::optional<std::string> busAddress = std::nullopt,
                                   std::chrono::milliseconds timeout = kDefaultTimeout);
  ~SessionBusNotifications() override;

  bool available() override;
  bool deliver(const DesktopNotification& notification) override;
  std::optional<uint32_t> show(const DesktopNotification& notification) override;
  void withdraw(uint32_t id) override;

  struct Listener;

 private:
  // The connection that sends notifications with buttons and hears their clicks; made on first use,
  // made again when its bus went away. Null without a bus.
  std::shared_ptr<Listener> listener();

  std::optional<std::string> busAddress_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::shared_ptr<Listener> listener_;
};

// The user's session bus service.
DesktopNotifications& defaultDesktopNotifications();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_
