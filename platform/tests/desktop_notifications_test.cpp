#include "platform/desktop_notifications.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;

std::vector<Call> recordedCalls(const std::string& address) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  return calls;
}

DesktopNotification sample() {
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
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[0].get<std::string>(), "Solvane");
  EXPECT_EQ(args[1].get<uint32_t>(), 0u);  // a new notification, never a replacement
  EXPECT_EQ(args[2].get<std::string>(), "com.fennick.solvane");
  EXPECT_EQ(args[3].get<std::string>(), "Battery low — 19%");
  EXPECT_EQ(args[4].get<std::string>(), "Plug in soon.");
  auto hints = args[6].get<std::map<std::string, sdbus::Variant>>();
  EXPECT_EQ(hints.at("desktop-entry").get<std::string>(), "com.fennick.solvane");
  EXPECT_EQ(hints.at("x-solvane-identifier").get<std::string>(), "battery-1750280400.5");
  EXPECT_EQ(args[7].get<int32_t>(), -1);
}

TEST(DesktopNotificationsTest, NoServiceRefuses) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  SessionBusNotifications notifications(bus.address());
  EXPECT_FALSE(notifications.available());
  EXPECT_FALSE(notifications.deliver(sample()));
}

TEST(DesktopNotificationsTest, NoSessionBusRefuses) {
  test_support::ScratchFolder folder;
  // Through the environment, as the app finds its bus.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  SessionBusNotifications notifications;
  EXPECT_FALSE(notifications.available());
  EXPECT_FALSE(notifications.deliver(sample()));
}

}  // namespace
}  // namespace solvane::platform
