// The lid and plugged-in rules against an engine with recorded power holds and a fixture power_supply
// folder, and the lid hold against a mocked logind on a private system bus.
#include "engine/power_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/power_source.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "platform/lid_switch.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/fake_power_sources.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A laptop: an engine on recorded holds, its battery and cable in a fixture power_supply folder.
class Laptop {
 public:
  // `handedOver`: the state the app that ran before handed over.
  explicit Laptop(bool hasLid = true, platform::PowerHolds* holds = nullptr,
                  const std::optional<AwakeState>& handedOver = std::nullopt)
      : engine_(withState(Mailbox{folder_.path() / "mailbox"}, handedOver), machine_.observations(),
                std::make_unique<test_support::RecordingPowerExecutor>(performed_),
                holds ? *holds : fakeHolds,
                EngineServices{.log = [this](const std::string& line) { logged.push_back(line); },
                               .restoreSession = handedOver.has_value()}),
        sources_(supplies_.root().string()),
        rules_(engine_,
               PowerRuleSystem{
                   .hasLid = hasLid,
                   .battery = [this] { return PowerSource::battery(sources_); },
                   .notify = [this](const platform::DesktopNotification& n) { notices.push_back(n); },
                   .log = [this](const std::string& line) { logged.push_back(line); },
               }) {
    supplies_.setLaptop({{"present", "1"}, {"status", "Discharging"}, {"capacity", "80"}}, false);
  }

  // Changes only the fixture files, so the rules learn of the cable at the next apply. Without a
  // battery folder just the AC entry is written, since setLaptop writes the battery as well and
  // would turn a desktop back into a laptop.
  void plug(bool in) const {
    if (std::filesystem::exists(supplies_.root() / test_support::PowerSupplyTree::kLaptopBattery)) {
      supplies_.setLaptop({{"status", in ? "Charging" : "Discharging"}}, in);
    } else {
      supplies_.add("AC", {{"online", in ? "1" : "0"}});
    }
  }
  void removeBattery() const { supplies_.remove(test_support::PowerSupplyTree::kLaptopBattery); }
  void charge(int percent) const {
    supplies_.add(test_support::PowerSupplyTree::kLaptopBattery, {{"capacity", std::to_string(percent)}});
  }

  // Passes the same moment each time, fixed when the fixture was built, so no time goes by for the
  // rules between two calls.
  void apply(const PowerRuleSettings& settings) { rules_.apply(settings, now_); }
  AwakeEngine& engine() { return engine_; }
  const PowerRules& rules() const { return rules_; }
  test_support::FakeObservations& machine() { return machine_; }
  // Tells two cases apart: nullopt means that no session runs, "(none)" that one runs without a
  // reason.
  std::optional<std::string> reason() const {
    const auto& session = engine_.state().session;
    if (!session) return std::nullopt;
    return session->request.reason.value_or("(none)");
  }

  // Static, because it is called from the constructor's initializer list while the engine is not
  // built yet. The state has to be saved before the engine gets the mailbox, or there would be
  // nothing to restore.
  static Mailbox withState(Mailbox mailbox, const std::optional<AwakeState>& state) {
    if (state) mailbox.saveState(*state);
    return mailbox;
  }

  // Declared ahead of engine_, which refers to it, so the engine is destroyed first. The same goes
  // for the two lists below, which the callbacks write to.
  test_support::FakePowerHolds fakeHolds;
  std::vector<std::string> logged;
  std::vector<platform::DesktopNotification> notices;

 private:
  // The order of these fields matters, since they are built from top to bottom: the engine needs
  // the folder, the machine and the performed list, sources_ needs the root of supplies_, and
  // rules_ needs both the engine and sources_.
  test_support::ScratchFolder folder_;
  test_support::FakeObservations machine_;
  std::vector<PowerAction> performed_;
  AwakeEngine engine_;
  test_support::PowerSupplyTree supplies_;
  platform::SysfsPowerSources sources_;
  PowerRules rules_;
  Date now_ = currentDate();
};

const PowerRuleSettings kLidOn{.keepAwakeWithLidClosed = true};
const PowerRuleSettings kPlugOn{.keepAwakeWhilePluggedIn = true};

KeepAwakeRequest userRequest(const std::string& reason) {
  KeepAwakeRequest request;
  request.reason = reason;
  return request;
}

TEST(PowerRulesTest, TheLidHoldNeedsTheSettingASessionAndALid) {
  struct Case {
    const char* name;
    bool setting;
    bool session;
    bool lid;
  };
  // One row has everything, and each other row takes away exactly one of the three conditions.
  const Case cases[] = {
      {"all three", true, true, true},
      {"setting off", false, true, true},
      {"no session", true, false, true},
      {"no lid", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Laptop laptop(c.lid);
    if (c.session) laptop.engine().start(userRequest("build"), currentDate());
    laptop.apply({.keepAwakeWithLidClosed = c.setting});
    const bool expected = c.setting && c.session && c.lid;
    EXPECT_EQ(laptop.engine().holdsLid(), expected);
    // The state says so, for the status an agent reads.
    if (c.session) EXPECT_EQ(laptop.engine().state().session->lidHeld, expected);
    // The session counts for one hold and the lid for another: 2 with all three conditions, 1 with
    // the setting off or no lid, 0 without a session.
    EXPECT_EQ(laptop.fakeHolds.active(), (c.session ? 1 : 0) + (expected ? 1 : 0));
  }
}

TEST(PowerRulesTest, TheLidHoldComesAndGoesWithTheSessionAndTheSetting) {
  Laptop laptop;
  laptop.apply(kLidOn);
  const std::string name = AwakeEngine::assertionName(userRequest("build"), currentDate());
  // No apply follows this start: the engine remembers the setting from the earlier apply and takes
  // the lid hold by itself.
  laptop.engine().start(userRequest("build"), currentDate());
  // Taken with the session's other hold at once, under the same name.
  EXPECT_TRUE(laptop.engine().holdsLid());
  EXPECT_THAT(laptop.fakeHolds.taken(), ElementsAre("system " + name, "lid " + name));

  laptop.engine().stop(StopReason::userStopped(), currentDate());
  EXPECT_EQ(laptop.fakeHolds.active(), 0);

  // Stopping gave up the holds but not the setting, so a second session gets its lid hold without
  // another apply.
  laptop.engine().start(userRequest("build"), currentDate());
  EXPECT_TRUE(laptop.engine().holdsLid());
  EXPECT_TRUE(laptop.engine().state().session->lidHeld);
  // Default settings turn the rule off in the middle of a session. Only the lid hold goes, so the
  // count falls from 2 to 1 and the session keeps running.
  laptop.apply({});
  EXPECT_FALSE(laptop.engine().holdsLid());
  EXPECT_FALSE(laptop.engine().state().session->lidHeld);
  EXPECT_EQ(laptop.fakeHolds.active(), 1);
}

TEST(PowerRulesTest, ARefusedLidHoldIsLoggedOncePerSession) {
  Laptop laptop;
  // Only the lid hold is refused; the session's own hold is still granted, so there is a session
  // for which the lid hold can fail.
  laptop.fakeHolds.failing = {"lid"};
  laptop.engine().start(userRequest("build"), currentDate());
  laptop.apply(kLidOn);
  // The second apply meets the same refusal and must not add a second line to the log.
  laptop.apply(kLidOn);
  EXPECT_FALSE(laptop.engine().holdsLid());
  EXPECT_THAT(laptop.logged, ElementsAre("Solvane could not keep the computer awake with the lid closed: "
                                         "no lid hold here"));
}

TEST(PowerRulesTest, OnBatteryTheLidHoldEndsAtTheFloorWithOneNotice) {
  struct Case {
    int minBattery;
    int above;
    int floor;
  };
  // "Never" (0) still keeps a closed laptop from running flat: the floor is then 20 %.
  for (const Case c : {Case{10, 11, 10}, Case{30, 31, 30}, Case{0, 21, 20}}) {
    SCOPED_TRACE(c.minBattery);
    Laptop laptop;
    const PowerRuleSettings settings{.keepAwakeWithLidClosed = true, .minBattery = c.minBattery};
    KeepAwakeRequest request = userRequest("build");
    // Without a limit of its own, the session cannot end because of the low charge, so the isAwake
    // check below looks at the lid rule alone.
    request.minBattery = std::nullopt;
    laptop.engine().start(request, currentDate());
    // Set before the first apply, so that the rule never sees the fixture's starting charge of 80
    // %.
    laptop.charge(c.above);
    laptop.apply(settings);
    EXPECT_TRUE(laptop.engine().holdsLid());
    EXPECT_THAT(laptop.notices, IsEmpty());

    laptop.charge(c.floor);
    laptop.apply(settings);
    // Applied twice at the same charge, to show that the notice is not repeated while the battery
    // stays at the floor.
    laptop.apply(settings);
    EXPECT_FALSE(laptop.engine().holdsLid());
    EXPECT_TRUE(laptop.engine().isAwake());  // the idle hold stays with its session
    ASSERT_EQ(laptop.notices.size(), 1u);
    EXPECT_EQ(laptop.notices[0].title, "Closing the lid will now sleep the computer");
    EXPECT_EQ(laptop.notices[0].body,
              "The battery is at " + std::to_string(c.floor) +
                  "%, so Solvane no longer keeps the computer awake with the lid closed.");

    // On the cable the charge no longer matters.
    laptop.plug(true);
    laptop.apply(settings);
    EXPECT_TRUE(laptop.engine().holdsLid());
    // Getting the hold back is silent: the one notice counted here is still the one from the
    // floor.
    EXPECT_EQ(laptop.notices.size(), 1u);
  }
}

TEST(PowerRulesTest, PluggingInStartsAndUnpluggingEndsOnlyTheRulesOwnSession) {
  Laptop laptop;
  // The rule sees the machine on battery first, so the cable that follows is a change.
  laptop.apply(kPlugOn);
  EXPECT_FALSE(laptop.engine().isAwake());

  laptop.plug(true);
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "Plugged in");
  EXPECT_TRUE(laptop.engine().state().session->request.isIndefinite());
  laptop.apply(kPlugOn);
  // The apply before this one found the cable still in and the session running, and took no
  // further hold.
  EXPECT_EQ(laptop.fakeHolds.taken().size(), 1u);  // started once

  laptop.plug(false);
  laptop.apply(kPlugOn);
  EXPECT_FALSE(laptop.engine().isAwake());
  EXPECT_THAT(laptop.engine().state().lastEnded.value_or(""), HasSubstr("running on battery"));

  // A session the user starts while plugged in outlives the cable.
  laptop.plug(true);
  laptop.apply(kPlugOn);
  laptop.engine().start(userRequest("render"), currentDate());
  // No apply runs between the user's start and the unplugging. The rule has to find out in a
  // single call that its session has been replaced and that the one now running is not its to end.
  laptop.plug(false);
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "render");

  // One that runs when the cable comes in is left alone, and not replaced.
  laptop.plug(true);
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "render");
  laptop.plug(false);
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "render");
}

// After a handover, the session the rule started in the app that ran before is still the rule's to end.
TEST(PowerRulesTest, AHandedOverSessionIsTheRulesOwnOnlyWhenTheRuleStartedIt) {
  // Built to look like a request from the rule itself, with its reason and no battery limit.
  KeepAwakeRequest plugged;
  plugged.reason = PowerRules::kPluggedInReason;
  plugged.minBattery = std::nullopt;
  const struct {
    const char* label;
    KeepAwakeRequest request;
    bool endsWhenUnplugged;
  } cases[] = {
      {"the rule's", plugged, true},
      {"the user's", userRequest("Render"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both rows use the same id and start time and differ only in the request, so that is all the
    // rule has to tell its own session from the user's.
    const AwakeState handedOver{.session = AwakeSession("1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
                                                        dateFromSeconds(1750280400), c.request)};
    test_support::FakePowerHolds holds;
    Laptop laptop(true, &holds, handedOver);
    laptop.plug(true);
    laptop.apply(kPlugOn);
    // Compares the whole session, including its id, so ending the restored one and starting an
    // equal one would fail as well.
    EXPECT_EQ(laptop.engine().state().session, handedOver.session) << "a second session was started";
    laptop.plug(false);
    laptop.apply(kPlugOn);
    EXPECT_EQ(laptop.engine().isAwake(), !c.endsWhenUnplugged);
  }
}

TEST(PowerRulesTest, TheRulesSessionStoppedByTheUserStaysStoppedUntilTheNextPlug) {
  Laptop laptop;
  laptop.plug(true);
  laptop.apply(kPlugOn);
  ASSERT_EQ(laptop.reason(), "Plugged in");
  laptop.engine().stop(StopReason::userStopped(), currentDate());
  // The cable is still in, but the rule does not start again after the user stopped its own
  // session, and it no longer claims one.
  laptop.apply(kPlugOn);
  EXPECT_FALSE(laptop.engine().isAwake());
  EXPECT_EQ(laptop.rules().ownSession(), std::nullopt);

  laptop.plug(false);
  // This apply lets the rule see the cable gone. Without it, unplugging and plugging in again
  // would look like no change, and no session would start.
  laptop.apply(kPlugOn);
  laptop.plug(true);
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "Plugged in");
}

// `solvane run -- make` replaces the rule's session; once the command ends, however it ends, the
// cable's session is back at once, and a sleep the ended session armed still comes.
TEST(PowerRulesTest, TheRulesSessionComesBackWhenTheSessionThatReplacedItEnds) {
  KeepAwakeRequest command = userRequest("make");
  // No real process is needed: the fake observations answer whether it is alive, and the cases
  // change that answer.
  command.whilePID = 4242;
  command.then = PowerAction::sleep;
  struct Case {
    std::string label;
    bool replaces;  // false: already running when the cable came in
    std::function<void(Laptop&)> end;
    // The action still scheduled after the end: sleep when the process exits, nothing when the
    // user stops the session.
    std::optional<PowerAction> pending;
  };
  const Case cases[] = {
      {.label = "its process exits",
       .replaces = true,
       .end =
           [](Laptop& laptop) {
             // The flag alone ends nothing; the engine notices that the process is gone at its
             // next tick, so the order of these two lines matters.
             laptop.machine().processAlive = false;
             laptop.engine().tick(currentDate());
           },
       .pending = PowerAction::sleep},
      {.label = "the user stops it",
       .replaces = true,
       .end = [](Laptop& laptop) { laptop.engine().stop(StopReason::userStopped(), currentDate()); }},
      {.label = "it ran before the cable came in",
       .replaces = false,
       .end =
           [](Laptop& laptop) {
             laptop.machine().processAlive = false;
             laptop.engine().tick(currentDate());
           },
       .pending = PowerAction::sleep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Laptop laptop;
    if (c.replaces) {
      laptop.plug(true);
      laptop.apply(kPlugOn);
      ASSERT_EQ(laptop.reason(), "Plugged in");
      // Goes straight to the engine, so the rule is not told that its session was replaced and
      // finds out at the next apply.
      laptop.engine().start(command, currentDate());
    } else {
      laptop.engine().start(command, currentDate());
      laptop.plug(true);
    }
    // While the command runs the rule must leave it alone. In the row that does not replace, this
    // is also the first time the rule sees the cable.
    laptop.apply(kPlugOn);
    EXPECT_EQ(laptop.reason(), "make");

    c.end(laptop);
    // Unlike a stop of the rule's own session, which keeps it stopped until the next plug, a
    // user's stop here ends only the command's session, so the rule starts its own again.
    laptop.apply(kPlugOn);
    EXPECT_EQ(laptop.reason(), "Plugged in");
    EXPECT_EQ(laptop.rules().ownSession(), laptop.engine().state().session->id);
    const std::optional<PowerSchedule> upcoming = laptop.engine().upcoming();
    // Compares just the action, because the scheduled time depends on the clock. The new session
    // must not cancel the sleep that the ended one armed.
    EXPECT_EQ(upcoming ? std::optional(upcoming->action) : std::nullopt, c.pending);

    // Still the rule's own: the cable takes it away again.
    laptop.plug(false);
    laptop.apply(kPlugOn);
    EXPECT_FALSE(laptop.engine().isAwake());
  }
}

TEST(PowerRulesTest, TheSettingDecidesOnTheCableAlreadyIn) {
  Laptop laptop;
  laptop.plug(true);
  // Shows the rule the cable while the setting is off, so that at the next apply only the setting
  // has changed.
  laptop.apply({});
  EXPECT_FALSE(laptop.engine().isAwake());
  // Turned on while plugged in: the cable counts as just come in.
  laptop.apply(kPlugOn);
  EXPECT_EQ(laptop.reason(), "Plugged in");
  // Turned off: the rule's own session ends with it.
  laptop.apply({});
  EXPECT_FALSE(laptop.engine().isAwake());

  // A machine without a battery never starts one.
  Laptop desktop(false);
  // Removed before plugging in, so that plug takes its AC branch: the cable is then in, and the
  // missing battery is what keeps the rule from starting.
  desktop.removeBattery();
  desktop.plug(true);
  desktop.apply(kPlugOn);
  EXPECT_FALSE(desktop.engine().isAwake());
}

// The lid hold as logind sees it, with a mocked logind that reports a lid through LidClosed.
TEST(PowerRulesTest, TheLidHoldIsALogindLockWhileTheSessionRuns) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon") || !std::filesystem::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  // makeLinuxPowerHolds and hasLid are given no bus address, so the environment has to lead them
  // to the mock. Both variables must be set before either is called; one private bus plays both
  // roles.
  test_support::ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  test_support::DBusMock logind(bus, "logind", "org.freedesktop.login1");
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto login1 = platform::busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
  auto locks = [&] {
    // Each entry is what is held, by whom, why, the mode, the user id and the process id. The
    // first two are joined, which gives "idle Solvane" for example.
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> listed;
    login1->callMethod("ListInhibitors").onInterface("org.freedesktop.login1.Manager").storeResultsTo(listed);
    std::vector<std::string> what;
    for (const auto& entry : listed) what.push_back(entry.get<0>() + " " + entry.get<1>());
    return what;
  };
  // An empty folder stands for both /proc and /sys, so a real lid on the test machine cannot be
  // found and logind's LidClosed is the only evidence left.
  test_support::ScratchFolder noTrees;
  const platform::LidSources sources{.procRoot = noTrees.path(), .sysRoot = noTrees.path()};
  EXPECT_FALSE(platform::hasLid(sources));
  login1->callMethod("AddProperty")
      .onInterface("org.freedesktop.DBus.Mock")
      .withArguments("org.freedesktop.login1.Manager", "LidClosed", sdbus::Variant(true));
  ASSERT_TRUE(platform::hasLid(sources));

  // Declared before the laptop, whose engine keeps using these holds, so that they outlive it.
  auto holds = platform::makeLinuxPowerHolds();
  Laptop laptop(platform::hasLid(sources), holds.get());
  laptop.apply(kLidOn);
  // The setting alone takes no lock; that needs a session.
  EXPECT_THAT(locks(), IsEmpty());
  laptop.engine().start(userRequest("build"), currentDate());
  EXPECT_THAT(locks(), ElementsAre("idle Solvane", "handle-lid-switch Solvane"));
  laptop.engine().stop(StopReason::userStopped(), currentDate());
  // A logind lock ends when its file descriptor is closed, which the mock may notice a moment
  // later, so the list is polled instead of read once.
  EXPECT_TRUE(test_support::waitUntil([&] { return locks().empty(); }));
}

}  // namespace
}  // namespace solvane
