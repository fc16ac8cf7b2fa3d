// Test support for desktop notifications: a notification service that answers as the test says and
// keeps what it was given. Safe to call from the battery model's notification worker while the test
// reads it.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_DESKTOP_NOTIFICATIONS_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_DESKTOP_NOTIFICATIONS_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_notifications.h"

namespace solvane::test_support {

class FakeDesktopNotifications : public platform::DesktopNotifications {
 public:
  bool available() override {
    std::lock_guard lock(mutex_);
    ++asked_;
    return answer_;
  }
  bool deliver(const platform::DesktopNotification& notification) override {
    std::lock_guard lock(mutex_);
    delivered_.push_back(notification);
    return !refuse_;
  }

  // Numbers the notifications it keeps 1, 2, 3, … as a service does.
  std::optional<uint32_t> show(const platform::DesktopNotification& notification) override {
    if (!deliver(notification)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(delivered_.size());
  }

  // Whether available() says a service is there; it does until told otherwise.
  void setAnswer(bool available) {
    std::lock_guard lock(mutex_);
    answer_ = available;
  }
  // Whether the service refuses what it is given (it still keeps it).
  void setRefuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
  }
  // How often available() was called.
  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<platform::DesktopNotification> delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  std::vector<std::string> titles() {
    std::vector<std::string> result;
    for (const auto& notification : delivered()) result.push_back(notification.title);
    return result;
  }

 private:
  std::mutex mutex_;
  bool answer_ = true;
  bool refuse_ = false;
  int asked_ = 0;
  std::vector<platform::DesktopNotification> delivered_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_DESKTOP_NOTIFICATIONS_H_
