// Desktop notifications: the battery model's alerts shown by the desktop's notification service
// (org.freedesktop.Notifications on the user's session bus). The battery model asks once whether a
// service is there and then hands each alert over; when there is no bus, no service, or the service
// refuses, it shows the alert in a window of its own instead.
//
// Every call opens its own connection and waits a bounded time for the answer, so the calls block
// but may be made from any thread; the battery model makes them off the GUI thread.
#ifndef SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_
#define SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace solvane::platform {

struct DesktopNotification {
  std::string appName;       // shown by the service as the sender
  std::string desktopEntry;  // the sender's desktop entry id, so the service can group and theme it
  std::string identifier;    // the caller's own name for this notification
  std::string title;
  std::string body;
  std::string icon;  // the sender's icon beside the text: an icon theme name or a file:// address
  // The service's number of an earlier notification this one takes the place of; 0 for none.
  uint32_t replaces = 0;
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
};

class SessionBusNotifications : public DesktopNotifications {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

  // `busAddress`: a D-Bus address to use instead of the user's session bus. `timeout` bounds
  // connecting and each method call.
  explicit SessionBusNotifications(std::optional<std::string> busAddress = std::nullopt,
                                   std::chrono::milliseconds timeout = kDefaultTimeout);

  bool available() override;
  bool deliver(const DesktopNotification& notification) override;
  std::optional<uint32_t> show(const DesktopNotification& notification) override;

 private:
  std::optional<std::string> busAddress_;
  std::chrono::milliseconds timeout_;
};

// The user's session bus service.
DesktopNotifications& defaultDesktopNotifications();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_DESKTOP_NOTIFICATIONS_H_
