/*
 * Checks a watch that calls back for one D-Bus signal, picked by interface and member, on the
 * session bus named in the environment. A private bus takes the place of the real one, and a
 * helper sends signals to it from separate connections.
 */
#include "platform/session_signal_watch.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

// The signal names no receiver, so the bus hands it to every connection whose match rule fits.
void emit(const std::string& address, const std::string& interface, const std::string& member) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto object = busObject(*connection, "/com/fennick/solvane");
  object->emitSignal(member).onInterface(interface);
}

TEST(SessionSignalWatchTest, CallsBackOncePerMatchingSignal) {
  test_support::PrivateBus bus;
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  // Atomic because the callback comes from another thread while the test only polls the counter.
  std::atomic<int> calls = 0;
  auto watch = SessionSignalWatch::start("com.fennick.solvane", "command", [&] { ++calls; });
  ASSERT_NE(watch, nullptr);

  emit(bus.address(), "com.fennick.solvane", "command");
  // This signal and the next differ from the watched one in just the member or just the interface;
  // both have to fit.
  emit(bus.address(), "com.fennick.solvane", "other");
  emit(bus.address(), "com.fennick.other", "command");
  emit(bus.address(), "com.fennick.solvane", "command");
  EXPECT_TRUE(test_support::waitUntil([&] { return calls == 2; }));

  watch.reset();
  emit(bus.address(), "com.fennick.solvane", "command");
  // There is nothing to wait for when no call is expected, so a wrongly delivered signal gets a
  // moment to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls, 2);
}

TEST(SessionSignalWatchTest, NoBusMeansNoWatch) {
  test_support::ScratchFolder folder;
  // The address is well formed but no socket exists there, so connecting fails and the result is
  // null.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  EXPECT_EQ(SessionSignalWatch::start("com.fennick.solvane", "command", [] {}), nullptr);
}

}  // namespace
}  // namespace solvane::platform
