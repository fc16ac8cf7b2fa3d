// Every way platform/ talks to D-Bus, against a bus whose daemon has stopped answering (SIGSTOP):
// each gives up within its limit and reports what it would report without a bus. Unbounded, opening
// the connection alone would wait for the daemon's 90-second authentication time-out.
#include "platform/bus_connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/application_service.h"
#include "platform/bus_signal.h"
#include "platform/desktop_notifications.h"
#include "platform/desktop_settings.h"
#include "platform/file_manager.h"
#include "platform/inhibitor_list.h"
#include "platform/power_holds.h"
#include "platform/session_signal_watch.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(BusConnectionTest, AStoppedBusDaemonStallsNoCaller) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  // Both variables lead to the private bus, so calls that take no address, such as openBus() or
  // postSessionSignal(), meet the stopped daemon as well and not the machine's own buses.
  test_support::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  test_support::ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
  // Must come before the freeze: if the bus had never worked, the cases below would pass without
  // showing anything about a stopped daemon.
  ASSERT_NO_THROW(openBus(Bus::session)) << "the running bus must answer";
  bus.freeze();

  constexpr auto kLimit = 300ms;
  // Built after the freeze, so neither object can hold a connection opened while the daemon still
  // answered.
  std::unique_ptr<PowerHolds> holds = makeLinuxPowerHolds(kLimit);
  SessionBusNotifications notifications(bus.address(), kLimit);
  DesktopNotification notice;
  notice.appName = "Solvane";
  notice.title = "Battery low";
  struct Case {
    std::string call;
    std::function<bool()> gaveUp;  // true when it reported what a missing bus gives
  };
  // What giving up looks like differs by call: openBus() and activateAction() throw,
  // listInhibitors() returns an empty list, the watch returns a null pointer, and the holds and
  // notifications report failure in their result. The two signal cases pass no limit and so run
  // with the built-in one.
  const Case cases[] = {
      {.call = "open the system bus",
       .gaveUp =
           [] {
             try {
               openBus(Bus::system, kLimit);
               return false;
             } catch (const sdbus::Error&) {
               return true;
             }
           }},
      {.call = "open a bus by address",
       .gaveUp =
           [&] {
             try {
               openBusAt(bus.address(), kLimit);
               return false;
             } catch (const sdbus::Error&) {
               return true;
             }
           }},
      {.call = "system hold", .gaveUp = [&] { return !holds->holdSystem("Solvane: test"); }},
      {.call = "display hold", .gaveUp = [&] { return !holds->holdDisplay("Solvane: test"); }},
      {.call = "list inhibitors", .gaveUp = [&] { return listInhibitors(kLimit).empty(); }},
      {.call = "notification service", .gaveUp = [&] { return !notifications.available(); }},
      {.call = "deliver a notification", .gaveUp = [&] { return !notifications.deliver(notice); }},
      {.call = "post a signal", .gaveUp = [] { return !postSessionSignal("/a/b", "a.b", "c"); }},
      {.call = "desktop setting",
       .gaveUp = [&] { return !desktopPrefersReducedMotion(bus.address(), kLimit); }},
      {.call = "show a file in the file manager",
       .gaveUp =
           [&] {
             // Without an answer over D-Bus the call falls back to the folder opener. /bin/true
             // succeeds without opening a window, so openedFolder shows that the fallback ran.
             const RevealOptions options{
                 .busAddress = bus.address(), .timeout = kLimit, .folderOpener = "/bin/true"};
             return revealInFileManager("/tmp/app.log", options) == RevealResult::openedFolder;
           }},
      {.call = "offer the application's bus name",
       .gaveUp =
           [&] {
             // A null service and a std::runtime_error both count as giving up; only a service
             // that was really started fails the case.
             try {
               return ApplicationService::start("com.example.test", "/com/example/test", {}, bus.address(),
                                                kLimit) == nullptr;
             } catch (const std::runtime_error&) {
               return true;
             }
           }},
      {.call = "ask the application for an action",
       .gaveUp =
           [&] {
             try {
               activateAction("com.example.test", "/com/example/test", "stop", {}, bus.address(), kLimit);
               return false;
             } catch (const std::runtime_error&) {
               return true;
             }
           }},
      {.call = "watch for a signal",
       .gaveUp = [] { return SessionSignalWatch::start("a.b", "c", [] {}) == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Far below the daemon's own time-out, far above any limit here: a call that waits for the
    // daemon shows up, a slow machine does not.
    std::future<bool> result = std::async(std::launch::async, c.gaveUp);
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready) << "still waiting for the stopped bus";
    // get() also rethrows an exception that the case did not catch, which fails the test.
    EXPECT_TRUE(result.get());
  }
}

}  // namespace
}  // namespace solvane::platform
