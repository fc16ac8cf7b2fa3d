// The composition root: the guarded settings store, and the graph it builds from fakes.
#include "app/app_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/awake_model.h"
#include "app/headless_app.h"
#include "app/mailbox_server.h"
#include "app/velk_battery.h"
#include "core/pallis_log.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_info.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/fake_desktop_notifications.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/fake_power_sources.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The graph of a desktop app over fakes: a scratch mailbox and settings file, recorded holds and power
// actions, a quiet machine without a battery, a recording notification service.
class FakeSystem {
 public:
  FakeSystem() : logs_("XDG_STATE_HOME", (folder_.path() / "state").string()) {}

  AppSystem make(const fs::path& settingsFile) {
    AppSystem system;
    system.language = AppLanguage(false);
    system.clock = [] { return dateFromSeconds(1750280400); };
    system.settings =
        AppSystem::settingsAt(settingsFile, [this](const std::string& line) { logged.push_back(line); });
    system.mailbox = Mailbox{folder_.path() / "mailbox"};
    system.observations = machine_.observations();
    system.powerHolds = &holds;
    system.powerExecutor = [this] {
      return std::make_unique<test_support::RecordingPowerExecutor>(performed);
    };
    system.powerSources = std::make_shared<platform::SysfsPowerSources>(supplies_.root().string());
    system.notifications = notifications;
    system.runningApplications = [] { return std::vector<platform::RunningApplication>{}; };
    system.agentStatus = [] { return AgentActivity::Sample{}; };
    system.loginItemEnabled = [] { return false; };
    system.setLoginItem = [](bool) {};
    system.beep = [] {};
    system.quit = [this] { ++quits; };
    system.watchCommands = false;
    return system;
  }

  const fs::path& folder() const { return folder_.path(); }
  const test_support::PowerSupplyTree& supplies() const { return supplies_; }

  test_support::FakePowerHolds holds;
  std::shared_ptr<test_support::FakeDesktopNotifications> notifications =
      std::make_shared<test_support::FakeDesktopNotifications>();
  std::vector<PowerAction> performed;
  std::vector<std::string> logged;
  int quits = 0;

 private:
  test_support::ScratchFolder folder_;
  test_support::ScopedEnvironment logs_;
  test_support::FakeObservations machine_;
  test_support::PowerSupplyTree supplies_;
};

TEST(AppServicesTest, TheGraphSharesOneSettingsStoreAndOneServerForTheMailbox) {
  FakeSystem fakes;
  const fs::path file = fakes.folder() / "Solvane.conf";
  AppServices services(fakes.make(file), true);
  EXPECT_FALSE(services.server().quitsAsSecondCopy());
  // Both models read and write the one store, which is the file.
  services.awake().setMinBattery(30);
  services.battery().setLow1(25);
  EXPECT_EQ(services.system().settings->value("minBattery").toInt(), 30);
  EXPECT_EQ(services.battery().low1(), 25);
  services.system().settings->sync();
  const std::string written = test_support::readFile(file);
  EXPECT_NE(written.find("minBattery=30"), std::string::npos) << written;
  EXPECT_NE(written.find("low1=25"), std::string::npos) << written;
  EXPECT_TRUE(fakes.logged.empty());

  // The engine's holds are the system's.
  services.awake().start();
  EXPECT_TRUE(services.awake().isAwake());
  EXPECT_THAT(fakes.holds.taken(), ::testing::Contains(::testing::StartsWith("system ")));

  // A second graph on the same mailbox quits and leaves it to the first.
  FakeSystem second;
  AppSystem secondSystem = second.make(second.folder() / "Solvane.conf");
  secondSystem.mailbox = services.system().mailbox;
  AppServices other(std::move(secondSystem), false);
  EXPECT_TRUE(other.server().quitsAsSecondCopy());
  QCoreApplication::processEvents();
  EXPECT_EQ(second.quits, 1);
  EXPECT_EQ(fakes.quits, 0);
}

// The battery icon has no timer of its own: the engine's tick is what finds a change of the supplies.
TEST(AppServicesTest, TheEnginesTickPollsTheBattery) {
  FakeSystem fakes;
  fakes.supplies().setLaptop({{"capacity", "57"}, {"status", "Discharging"}}, false);
  AppServices services(fakes.make(fakes.folder() / "Solvane.conf"), true);
  ASSERT_EQ(services.battery().snapshot().percent, 57);
  fakes.supplies().setLaptop({{"capacity", "12"}}, false);
  services.server().tick();
  EXPECT_EQ(services.battery().snapshot().percent, 12);
}

TEST(AppServicesTest, ARefusedSettingsFileIsRefusedForEveryReader) {
  FakeSystem fakes;
  const fs::path file = fakes.folder() / "Solvane.conf";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  AppServices services(fakes.make(file), true);
  services.awake().setKeepDisplayOn(true);
  services.battery().setShowIcon(true);
  EXPECT_TRUE(services.awake().keepDisplayOn());
  EXPECT_TRUE(services.battery().showIcon());
  EXPECT_EQ(fakes.logged.size(), 1u);
  EXPECT_TRUE(fs::is_fifo(file));
}

TEST(AppServicesTest, TheSettingsFileIsRefusedWhenALinkOrAFifoTakesItsPlace) {
  test_support::ScratchFolder folder;
  const fs::path file = folder.path() / "Solvane.conf";
  const fs::path target = folder.path() / "notes.txt";
  struct Case {
    const char* label;
    std::function<void()> prepare;
    std::string logged;  // empty: the file itself is used
  };
  const Case cases[] = {
      {.label = "a regular file", .prepare = [] {}, .logged = ""},
      {.label = "a link",
       .prepare = [&] { fs::create_symlink(target, file); },
       .logged = "Solvane will not use " + file.string() +
                 ": it is a symbolic link. Settings last until the app quits."},
      {.label = "a FIFO",
       .prepare = [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       .logged = "Solvane will not use " + file.string() +
                 ": it is not a regular file. Settings last until the app quits."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(file);
    std::ofstream(target, std::ios::trunc) << "my own notes\n";
    c.prepare();
    std::vector<std::string> logged;
    // Never waits on a FIFO, never writes through the link.
    auto settings = AppSystem::settingsAt(file, [&](const std::string& line) { logged.push_back(line); });
    settings->setValue("keepDisplayOn", true);
    settings->sync();
    EXPECT_EQ(settings->value("keepDisplayOn").toBool(), true);
    EXPECT_EQ(test_support::readFile(target), "my own notes\n");
    if (c.logged.empty()) {
      EXPECT_TRUE(logged.empty());
      EXPECT_EQ(fs::path(settings->fileName().toStdString()), file);
      EXPECT_NE(test_support::readFile(file).find("keepDisplayOn=true"), std::string::npos);
    } else {
      EXPECT_THAT(logged, ::testing::ElementsAre(c.logged));
      // In a scratch folder named for this process, so a start after a kill can tell it is stale.
      const fs::path scratch = fs::path(settings->fileName().toStdString()).parent_path();
      EXPECT_TRUE(
          scratch.filename().string().starts_with("solvane-settings-" + std::to_string(::getpid()) + "-"))
          << scratch;
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)));
    }
  }
}

// The app without a desktop, with a notification service stand-in on its session bus: the one-minute
// warning goes out as a notification as well as to the log, and its buttons, clicked on the service,
// act on the action it announced and on nothing that replaced it; a service without buttons gets none.
TEST(HeadlessAppTest, TheWarningsNotificationCarriesButtonsThatActOnTheAnnouncedActionOnly) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  using std::chrono::seconds;
  struct Case {
    const char* label;
    const char* capabilities;
    const char* click;   // the key clicked on the service; none: no click
    bool replacedFirst;  // another action took the announced one's place before the click
    bool warnedFirst;    // the server's first tick warned, before the app was made
    bool cancelled;      // nothing upcoming after the click
    std::vector<PowerAction> performed;
  };
  const std::vector<std::string> buttons{"now", "Sleep Now", "cancel", "Cancel"};
  for (const Case& c :
       {Case{"Cancel", "body actions", "cancel", false, false, true, {}},
        Case{"Sleep Now", "body actions", "now", false, false, true, {PowerAction::sleep}},
        Case{"Cancel, warned at start", "body actions", "cancel", false, true, true, {}},
        Case{"Cancel on a replaced warning", "body actions", "cancel", true, false, false, {}},
        Case{"Sleep Now on a replaced warning", "body actions", "now", true, false, false, {}},
        Case{"a service without buttons", "body", nullptr, false, false, false, {}}}) {
    SCOPED_TRACE(c.label);
    test_support::PrivateBus bus;
    test_support::DBusMock service(bus, "notification_daemon", "org.freedesktop.Notifications",
                                   std::string(R"({"capabilities": ")") + c.capabilities + R"("})");
    FakeSystem fakes;
    // The desktop actions stay off the bus; the notifications go to the stand-in's.
    test_support::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (fakes.folder() / "no-bus").string());
    AppSystem system = fakes.make(fakes.folder() / "Solvane.conf");
    system.notifications = std::make_shared<platform::SessionBusNotifications>(bus.address());
    system.notificationIcon = "com.fennick.solvane";
    AppServices services(std::move(system), false);
    std::unique_ptr<HeadlessApp> app;
    if (!c.warnedFirst) app = std::make_unique<HeadlessApp>(services, "--headless");
    AwakeEngine& engine = services.server().engine();
    const Date now = services.system().clock();
    engine.schedule(PowerAction::sleep, now + seconds(30), now);
    services.server().tick();
    if (c.warnedFirst) app = std::make_unique<HeadlessApp>(services, "--headless");

    std::vector<std::vector<sdbus::Variant>> sent;
    ASSERT_TRUE(test_support::waitUntil([&] {
      sent = test_support::recordedNotifyCalls(bus.address());
      return !sent.empty();
    }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3].get<std::string>(), "Solvane");
    EXPECT_EQ(sent[0][4].get<std::string>(), "Your computer will sleep in 30s.");
    EXPECT_EQ(sent[0][5].get<std::vector<std::string>>(), c.click ? buttons : std::vector<std::string>{});
    EXPECT_NE(test_support::readFile(PallisLog::fileURL(VelkInfo::appID)).find("The computer will sleep at "),
              std::string::npos)
        << "the log keeps the warning";
    if (!c.click) continue;

    const PowerSchedule replacement{PowerAction::shutdown, now + seconds(50)};
    if (c.replacedFirst) engine.schedule(replacement.action, replacement.at, now);
    // The stand-in numbers its notifications from 1.
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
    platform::busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications")
        ->callMethod("EmitSignal")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(
            std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"), std::string("us"),
            std::vector<sdbus::Variant>{sdbus::Variant(uint32_t{1}), sdbus::Variant(std::string(c.click))});
    const auto settled = [&] {
      QCoreApplication::processEvents();
      return !engine.upcoming().has_value();
    };
    if (c.cancelled) {
      EXPECT_TRUE(test_support::waitUntil(settled));
    } else {
      // Nothing is to change: the click has the time it would need to arrive.
      EXPECT_FALSE(test_support::waitUntil(settled, std::chrono::milliseconds(500)));
      EXPECT_EQ(engine.upcoming(), replacement);
    }
    EXPECT_EQ(fakes.performed, c.performed);
  }
}

}  // namespace
}  // namespace solvane
