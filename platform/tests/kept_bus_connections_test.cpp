/*
 * Counts the connections on a private bus to show how long bus calls share one. Each test points
 * DBUS_SESSION_BUS_ADDRESS at its private bus before the first post(), which sends a signal
 * through the ordinary helper. One test nests two keepers and watches the count from a separate
 * observer connection; the other replaces the bus under a living keeper and listens for the signal
 * on the new one.
 */
#include "platform/kept_bus_connections.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bus_signal.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/wait_until.h"

namespace solvane::platform {
namespace {

using test_support::PrivateBus;
using test_support::ScopedEnvironment;

// The connections on the bus besides `observer`'s own.
size_t otherConnections(sdbus::IConnection& observer) {
  auto bus = busProxy(observer, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::vector<std::string> names;
  bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
  const std::string own = observer.getUniqueName();
  // Each connection has one unique name, which starts with a colon. Well-known names such as
  // org.freedesktop.DBus don't, so services are not counted twice.
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& name) {
    return name.starts_with(":") && name != own;
  }));
}

bool post() { return postSessionSignal("/com/fennick/solvane", "com.fennick.solvane", "command"); }

class KeptBusConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  }
};

TEST_F(KeptBusConnectionsTest, CallsShareOneConnectionUntilTheLastKeeperEnds) {
  PrivateBus bus;
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  auto observer = sdbus::createSessionBusConnectionWithAddress(bus.address());

  ASSERT_TRUE(post());
  // The bus notices a closed connection a little later, so a drop to zero is waited for, while the
  // counts of open connections below are compared at once.
  EXPECT_TRUE(test_support::waitUntil([&] { return otherConnections(*observer) == 0; }))
      << "without a keeper, each call closes its own connection";

  auto outer = std::make_unique<KeptBusConnections>();
  EXPECT_EQ(otherConnections(*observer), 0u) << "keeping opens nothing by itself";
  {
    KeptBusConnections inner;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(post());
    EXPECT_EQ(otherConnections(*observer), 1u);
  }
  ASSERT_TRUE(post());
  EXPECT_EQ(otherConnections(*observer), 1u) << "the outer keeper still keeps it";
  outer.reset();
  EXPECT_TRUE(test_support::waitUntil([&] { return otherConnections(*observer) == 0; }));
}

TEST_F(KeptBusConnectionsTest, AConnectionTheBusDroppedIsOpenedAnew) {
  auto first = std::make_unique<PrivateBus>();
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", first->address());
  KeptBusConnections keep;
  ASSERT_TRUE(post());

  // The bus goes away and another takes its place: the kept connection is dead.
  first.reset();
  PrivateBus second;
  session.set(second.address().c_str());
  auto listener = sdbus::createSessionBusConnectionWithAddress(second.address());
  // Atomic because the handler raises it on the listener's event loop thread while the test reads
  // it.
  std::atomic<int> received{0};
  auto slot = addBusMatch(*listener, "type='signal',interface='com.fennick.solvane',member='command'",
                          [&](sdbus::Message&) { ++received; });
  // The match and the loop are in place before post(): the bus doesn't keep a signal for those who
  // listen later.
  listener->enterEventLoopAsync();

  EXPECT_TRUE(post());
  EXPECT_TRUE(test_support::waitUntil([&] { return received.load() == 1; }, std::chrono::seconds(5)));
  listener->leaveEventLoop();
}

}  // namespace
}  // namespace solvane::platform
