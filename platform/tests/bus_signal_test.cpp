/*
 * Posts a signal on a private session bus and checks that a separate connection receives it, that
 * a dotted name splits into interface and member, and that a missing bus gives false instead of an
 * exception.
 */
#include "platform/bus_signal.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <filesystem>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

using test_support::ScopedEnvironment;

TEST(BusSignalTest, ReachesAListenerOnTheSessionBus) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());

  auto listener = sdbus::createSessionBusConnectionWithAddress(bus.address());
  std::atomic<int> received{0};
  std::string path;
  auto slot = addBusMatch(*listener, "type='signal',interface='com.fennick.solvane',member='command'",
                          [&](sdbus::Message& message) {
                            // Written before the counter goes up, so the test may read path
                            // without a lock once it has seen the count reach 1.
                            path = message.getPath();
                            ++received;
                          });
  // The match is in place and the loop running before the signal is posted; D-Bus does not keep
  // signals for listeners that come later.
  listener->enterEventLoopAsync();

  EXPECT_TRUE(postSessionSignal("/com/fennick/solvane", "com.fennick.solvane", "command"));
  EXPECT_TRUE(test_support::waitUntil([&] { return received.load() == 1; }, std::chrono::seconds(5)));
  listener->leaveEventLoop();
  EXPECT_EQ(path, "/com/fennick/solvane");
}

TEST(BusSignalTest, ANotificationNameSplitsAtItsLastDot) {
  // The interface keeps its own dots: only "command" is split off.
  EXPECT_EQ(busSignalName("com.fennick.solvane.command"), (BusSignalName{"com.fennick.solvane", "command"}));
  EXPECT_EQ(busSignalName("a.b"), (BusSignalName{"a", "b"}));
}

TEST(BusSignalTest, NoBusMeansNothingIsPosted) {
  test_support::ScratchFolder folder;
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.path() / "none").string());
  EXPECT_FALSE(postSessionSignal("/com/fennick/solvane", "com.fennick.solvane", "command"));
}

}  // namespace
}  // namespace solvane::platform
