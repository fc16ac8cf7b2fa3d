/*
 * Sends notifications through SessionBusNotifications to a mocked notification service on a
 * private bus, then asks the mock which calls it recorded. Clicks go the other way: the mock is
 * told to emit ActionInvoked, and the handler of the matching notification should run. The tests
 * cover the arguments of Notify, buttons on services with and without them, and refusal when the
 * service or the bus is missing.
 */
#include "platform/desktop_notifications.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/wait_until.h"

namespace solvane::platform {
namespace {

using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;

// Each record of the mock is a timestamp, the method name and the arguments as variants, which is
// the shape of Call. The query uses a connection of its own, apart from the one under test.
std::vector<Call> recordedCalls(const std::string& address) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  return calls;
}

// Other methods, such as CloseNotification, land in the same list, so a test that counts
// notifications has to filter by name.
std::vector<Call> recordedNotifies(const std::string& address) {
  std::vector<Call> notifies;
  for (const Call& call : recordedCalls(address)) {
    if (call.get<1>() == "Notify") notifies.push_back(call);
  }
  return notifies;
}

// The service says the user clicked `key` on the notification `id`, as a service does: a signal from
// the service's own connection to everyone listening.
void clickOnService(const std::string& address, uint32_t id, const std::string& key) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  // "us" is the signature of ActionInvoked: the notification's number as uint32, then the key of
  // the button.
  proxy->callMethod("EmitSignal")
      .onInterface("org.freedesktop.DBus.Mock")
      .withArguments(std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"),
                     std::string("us"), std::vector<sdbus::Variant>{sdbus::Variant(id), sdbus::Variant(key)});
}

DesktopNotification sample() {
  // The values are given by position and must follow the order of the fields in
  // DesktopNotification.
  return {"Solvane",           "com.fennick.solvane", "battery-1750280400.5",
          "Battery low — 19%", "Plug in soon.",       "com.fennick.solvane"};
}

TEST(DesktopNotificationsTest, DeliversToTheNotificationService) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  test_support::DBusMock mock(bus, "notification_daemon", "org.freedesktop.Notifications");
  SessionBusNotifications notifications(bus.address());

  EXPECT_TRUE(notifications.available());
  ASSERT_TRUE(notifications.deliver(sample()));

  std::vector<Call> notifies;
  for (const Call& call : recordedCalls(bus.address())) {
    if (call.get<1>() == "Notify") notifies.push_back(call);
  }
  ASSERT_EQ(notifies.size(), 1u);
  const std::vector<sdbus::Variant>& args = notifies[0].get<2>();
  // Notify takes the application name, the number to replace, icon, summary, body, actions, hints
  // and time-out, in this order; the checks below index by it.
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[0].get<std::string>(), "Solvane");
  EXPECT_EQ(args[1].get<uint32_t>(), 0u);  // a new notification, never a replacement
  EXPECT_EQ(args[2].get<std::string>(), "com.fennick.solvane");
  EXPECT_EQ(args[3].get<std::string>(), "Battery low — 19%");
  EXPECT_EQ(args[4].get<std::string>(), "Plug in soon.");
  auto hints = args[6].get<std::map<std::string, sdbus::Variant>>();
  EXPECT_EQ(hints.at("desktop-entry").get<std::string>(), "com.fennick.solvane");
  // Notify has no argument for the identifier, so it travels as a hint of its own.
  EXPECT_EQ(hints.at("x-solvane-identifier").get<std::string>(), "battery-1750280400.5");
  // -1 leaves it to the service when the notification expires.
  EXPECT_EQ(args[7].get<int32_t>(), -1);
}

// A warning with buttons on a service that shows buttons, and on one that does not; clicks reach the
// notification they belong to, once, and never after it was withdrawn.
TEST(DesktopNotificationsTest, ButtonsOnlyWhereTheServiceShowsThemAndClicksComeBack) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* capabilities;
    bool buttons;
  };
  // The mock gets its capabilities as one string of words separated by spaces; the word "actions"
  // is what makes the difference between the two cases.
  for (const Case& c : {Case{"body actions", true}, Case{"body body-markup", false}}) {
    SCOPED_TRACE(c.capabilities);
    test_support::PrivateBus bus;
    test_support::DBusMock mock(bus, "notification_daemon", "org.freedesktop.Notifications",
                                std::string("{\"capabilities\": \"") + c.capabilities + "\"}");
    SessionBusNotifications notifications(bus.address());
    // Guards clicks and the two flags below, which the handlers write while this thread reads
    // them.
    std::mutex mutex;
    std::vector<std::string> clicks;
    DesktopNotification warning = sample();
    warning.actions = {{"now", "Sleep Now"}, {"cancel", "Cancel"}};
    warning.onAction = [&](const std::string& key) {
      std::lock_guard lock(mutex);
      clicks.push_back(key);
    };
    auto clicked = [&] {
      std::lock_guard lock(mutex);
      return clicks;
    };

    const std::optional<uint32_t> id = notifications.show(warning);
    ASSERT_TRUE(id.has_value());
    std::vector<Call> notifies = recordedNotifies(bus.address());
    ASSERT_EQ(notifies.size(), 1u);
    // Notify takes the buttons as one flat list in which each key is followed by its label, so two
    // buttons make four strings.
    const auto actions = notifies[0].get<2>()[5].get<std::vector<std::string>>();
    if (c.buttons) {
      EXPECT_EQ(actions, (std::vector<std::string>{"now", "Sleep Now", "cancel", "Cancel"}));
    } else {
      EXPECT_TRUE(actions.empty());
    }

    // Another notification's click, then this one's twice: only the first of this one's counts.
    clickOnService(bus.address(), *id + 100, "now");
    clickOnService(bus.address(), *id, "cancel");
    clickOnService(bus.address(), *id, "now");
    // Without buttons no click is ever recorded, so waiting for one would only run into the
    // time-out.
    if (c.buttons) {
      ASSERT_TRUE(test_support::waitUntil([&] { return !clicked().empty(); }));
    }
    // The signals come in order: once the later notification's click has been seen, all have.
    DesktopNotification later = sample();
    later.actions = warning.actions;
    bool laterClicked = false;
    later.onAction = [&](const std::string&) {
      std::lock_guard lock(mutex);
      laterClicked = true;
    };
    const std::optional<uint32_t> laterId = notifications.show(later);
    ASSERT_TRUE(laterId.has_value());
    // Withdrawn before its click is sent below, so that click must find no handler even though the
    // number was valid a moment ago.
    notifications.withdraw(*laterId);
    bool closed = false;
    // The stand-in declares the number signed, and records it so.
    for (const Call& call : recordedCalls(bus.address()))
      closed = closed || (call.get<1>() == "CloseNotification" &&
                          call.get<2>()[0].get<int32_t>() == static_cast<int32_t>(*laterId));
    EXPECT_TRUE(closed);
    clickOnService(bus.address(), *laterId, "cancel");
    DesktopNotification last = sample();
    last.actions = warning.actions;
    bool lastClicked = false;
    last.onAction = [&](const std::string&) {
      std::lock_guard lock(mutex);
      lastClicked = true;
    };
    const std::optional<uint32_t> lastId = notifications.show(last);
    ASSERT_TRUE(lastId.has_value());
    clickOnService(bus.address(), *lastId, "cancel");
    if (c.buttons) {
      // This click is sent last, so once it has been seen the earlier ones have been dealt with,
      // and the checks that something did not happen mean something.
      ASSERT_TRUE(test_support::waitUntil([&] {
        std::lock_guard lock(mutex);
        return lastClicked;
      }));
      // "cancel" alone is left: the click for *id + 100 belonged to no known notification, and
      // "now" came after the first click had used up the handler. clicked() locks the mutex
      // itself, so it has to run before the lock below; std::mutex is not recursive and the other
      // order would hang.
      EXPECT_EQ(clicked(), std::vector<std::string>{"cancel"});
      std::lock_guard lock(mutex);
      EXPECT_FALSE(laterClicked);
    } else {
      // No click can serve as an end mark here, as none may arrive, so a fixed pause gives a stray
      // one time to show up.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_TRUE(clicked().empty());
      std::lock_guard lock(mutex);
      EXPECT_FALSE(lastClicked);
    }
  }
}

// A notification with buttons goes out on the connection kept for the clicks, which cannot be made
// without a bus; it is refused like one without.
std::vector<DesktopNotification> plainAndWithButtons() {
  // Both kinds are needed in the refusal tests because a notification with buttons takes a
  // different connection from a plain one.
  DesktopNotification warning = sample();
  warning.actions = {{"now", "Sleep Now"}, {"cancel", "Cancel"}};
  warning.onAction = [](const std::string&) {};
  return {sample(), warning};
}

TEST(DesktopNotificationsTest, NoServiceRefuses) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  // The bus is running but nobody owns the notification service's name, so the calls fail at the
  // service and not at the connection.
  SessionBusNotifications notifications(bus.address());
  EXPECT_FALSE(notifications.available());
  for (const DesktopNotification& notification : plainAndWithButtons()) {
    // Shows 0 for the plain notification and 2 for the one with buttons, which tells the two apart
    // in a failure.
    SCOPED_TRACE(notification.actions.size());
    EXPECT_FALSE(notifications.deliver(notification));
    // show() reports the refusal as an empty optional, as it would otherwise return the
    // notification's number.
    EXPECT_EQ(notifications.show(notification), std::nullopt);
  }
}

TEST(DesktopNotificationsTest, NoSessionBusRefuses) {
  test_support::ScratchFolder folder;
  // Through the environment, as the app finds its bus.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  // Constructing without a reachable bus must not throw; the failure shows only in the results of
  // the calls below.
  SessionBusNotifications notifications;
  EXPECT_FALSE(notifications.available());
  for (const DesktopNotification& notification : plainAndWithButtons()) {
    SCOPED_TRACE(notification.actions.size());
    EXPECT_FALSE(notifications.deliver(notification));
    EXPECT_EQ(notifications.show(notification), std::nullopt);
  }
}

}  // namespace
}  // namespace solvane::platform
