// AssertionReader::current() against a private bus: dbusmock's logind on the system bus address and a
// small GNOME session manager mock on the session bus address, both served by one dbus-daemon.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assertion_reader.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::DBusMock;
using test_support::PrivateBus;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;
using test_support::waitUntil;

constexpr const char* kGnomeTemplate = R"(import dbus
BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False
PREFIX = '/org/gnome/SessionManager/'

def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'GetInhibitors', '', 'ao',
                   'ret = [dbus.ObjectPath(p) for p in ["%sInhibitor1", "%sInhibitor2", "%sInhibitor3"]]'
                   % (PREFIX, PREFIX, PREFIX))
    def inhibitor(path, app, reason, flags, client):
        mock.AddObject(PREFIX + path, 'org.gnome.SessionManager.Inhibitor', {}, [
            ('GetAppId', '', 's', 'ret = %r' % app),
            ('GetReason', '', 's', 'ret = %r' % reason),
            ('GetFlags', '', 'u', 'ret = %d' % flags),
            ('GetClientId', '', 'o', 'ret = dbus.ObjectPath(%r)' % client),
        ])
    inhibitor('Inhibitor1', 'org.gnome.Totem', 'Playing a video', 8, PREFIX + 'Client7')
    inhibitor('Inhibitor2', 'Solvane', 'build', 4, '/')
    inhibitor('Inhibitor3', 'firefox', 'video-playing', 12, '/')
    mock.AddObject(PREFIX + 'Client7', 'org.gnome.SessionManager.Client', {}, [
        ('GetUnixProcessId', '', 'u', 'ret = %d' % parameters['pid']),
    ])
)";

class AssertionReaderBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
      GTEST_SKIP() << "no dbus-daemon";
    std::ofstream(gnomeTemplate()) << kGnomeTemplate;
  }

  fs::path gnomeTemplate() const { return folder_.path() / "gnome_session.py"; }

  ScratchFolder folder_;
};

TEST_F(AssertionReaderBusTest, ReadsLogindLocksAndGnomeInhibitors) {
  PrivateBus bus;
  ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  DBusMock logindMock(bus, "logind", "org.freedesktop.login1");
  DBusMock gnomeMock(bus, gnomeTemplate().string(), "org.gnome.SessionManager",
                     "{\"pid\": " + std::to_string(getpid()) + "}");

  auto connection = sdbus::createSystemBusConnection();
  auto logind = platform::busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
  std::vector<sdbus::UnixFd> holds;
  for (auto [what, who, why, mode] :
       {std::tuple{"idle", "Solvane", "Keeping awake: build", "block"},
        std::tuple{"sleep", "NetworkManager", "turn off networks", "delay"},
        std::tuple{"sleep:idle", "backup", "nightly", "block"},
        std::tuple{"handle-lid-switch", "Solvane", "Keeping awake: build", "block"},
        std::tuple{"handle-power-key:handle-lid-switch", "gsd-power", "lid", "block"}}) {
    sdbus::UnixFd fd;
    logind->callMethod("Inhibit")
        .onInterface("org.freedesktop.login1.Manager")
        .withArguments(std::string(what), std::string(who), std::string(why), std::string(mode))
        .storeResultsTo(fd);
    holds.push_back(std::move(fd));
  }

  // dbusmock reports every lock as held by pid 123456, which normally names no process.
  constexpr int32_t kMockPID = 123456;
  auto mockName = [&](const std::string& who) { return platform::processName(kMockPID).value_or(who); };
  std::string self = platform::processName(static_cast<uint32_t>(getpid())).value_or("");
  ASSERT_FALSE(self.empty());
  const std::vector<PowerAssertionInfo> expected{
      {kMockPID, mockName("Solvane"), "PreventUserIdleSystemSleep", "Keeping awake: build", "", std::nullopt,
       "Solvane"},
      {kMockPID, mockName("NetworkManager"), "DelaySystemSleep", "turn off networks", "", std::nullopt,
       "NetworkManager"},
      {kMockPID, mockName("backup"), "PreventSystemSleep", "nightly", "", std::nullopt, "backup"},
      {kMockPID, mockName("Solvane"), "PreventLidSleep", "Keeping awake: build", "", std::nullopt, "Solvane"},
      {getpid(), self, "PreventUserIdleDisplaySleep", "Playing a video", "", "org.gnome.Totem"},
      {0, "firefox", "PreventUserIdleDisplaySleep", "video-playing", "", "firefox"},
  };
  auto records = AssertionReader::current();
  EXPECT_EQ(records, expected);
  EXPECT_TRUE(AssertionReader::explain(records, kMockPID)
                  .starts_with("Preventing system sleep:\n- Solvane (pid 123456): Keeping awake: build\n"));

  holds.clear();  // closing the descriptors releases the locks
  ASSERT_TRUE(waitUntil([] { return AssertionReader::current().size() == 2; }));
}

TEST_F(AssertionReaderBusTest, NoBusMeansNoAssertions) {
  const std::string nowhere = "unix:path=" + (folder_.path() / "bus").string();
  ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", nowhere);
  EXPECT_TRUE(AssertionReader::current().empty());
}

TEST_F(AssertionReaderBusTest, BusWithoutTheServicesMeansNoAssertions) {
  PrivateBus bus;
  ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  ASSERT_TRUE(waitUntil([&] { return !bus.hasOwner("org.freedesktop.login1"); }));
  EXPECT_TRUE(AssertionReader::current().empty());
}

}  // namespace
}  // namespace solvane
