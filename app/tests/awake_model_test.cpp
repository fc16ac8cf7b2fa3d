#include "app/awake_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/app_services.h"
#include "app/mailbox_server.h"
#include "app/panels/warning_panel.h"
#include "app/panels/welcome_panel.h"
#include "app/tests/app_test_support.h"
#include "core/pallis_log.h"
#include "engine/clock_texts.h"
#include "engine/velk_info.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::seconds;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

AwakeSession sessionWith(KeepAwakeRequest request) { return AwakeSession("ID", kNow, std::move(request)); }

TEST(SessionTextTest, BuildsTheSentenceInBothLanguages) {
  const Date until = kNow + seconds(65 * 60);
  const std::string t = ClockTexts::shortTime(until);
  KeepAwakeRequest display;
  display.keepDisplayOn = true;
  KeepAwakeRequest timed;
  timed.until = until;
  timed.whilePID = 4242;
  timed.then = PowerAction::sleep;
  KeepAwakeRequest three;
  three.whileApp = "Safari";
  three.untilDownloadsDone = true;
  three.whileAgents = true;
  three.then = PowerAction::shutdown;
  KeepAwakeRequest agentsFalse;
  agentsFalse.whileAgents = false;
  agentsFalse.reason = "build";

  struct Case {
    KeepAwakeRequest request;
    std::string english;
    std::string vietnamese;
  };
  const Case cases[] = {
      {.request = display,
       .english = "Keeping the computer and display awake indefinitely.",
       .vietnamese = "Đang giữ máy và màn hình thức không giới hạn."},
      {.request = timed,
       .english =
           "Keeping the computer awake until " + t + " (1h 05m left) or while process 4242 runs, then sleep.",
       .vietnamese =
           "Đang giữ máy thức tới " + t + " (còn 1h 05m) hoặc khi tiến trình 4242 còn chạy, xong thì ngủ."},
      {.request = three,
       .english =
           "Keeping the computer awake while Safari is open or until downloads finish or while AI agents are "
           "working, then shut down.",
       .vietnamese = "Đang giữ máy thức khi Safari còn mở hoặc tới khi tải xong hoặc khi AI agent còn làm "
                     "việc, xong thì "
                     "tắt máy."},
      {.request = agentsFalse,
       .english = "Keeping the computer awake indefinitely.",
       .vietnamese = "Đang giữ máy thức không giới hạn."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(sessionText(sessionWith(c.request), kNow, AppLanguage(false)), c.english);
    EXPECT_EQ(sessionText(sessionWith(c.request), kNow, AppLanguage(true)), c.vietnamese);
  }
}

TEST(SessionTextTest, ASessionTheSystemWouldNotHoldSaysWhy) {
  KeepAwakeRequest request;
  request.until = kNow + seconds(3600);
  request.then = PowerAction::sleep;
  AwakeSession session = sessionWith(request);
  session.holdRefused = "logind is not running";
  const std::string t = ClockTexts::shortTime(*request.until);
  EXPECT_EQ(sessionText(session, kNow, AppLanguage(false)),
            "Keeping the computer awake until " + t +
                " (1h 00m left), then sleep, but the system refused to hold it: logind is not running.");
  EXPECT_EQ(sessionText(session, kNow, AppLanguage(true)),
            "Đang giữ máy thức tới " + t +
                " (còn 1h 00m), xong thì ngủ, nhưng hệ thống không cho giữ thức: logind is not running.");
}

TEST(UpcomingLineTest, NamesTheActionTimeAndWhatIsLeft) {
  const Date at = kNow + seconds(300);
  const std::string t = ClockTexts::shortTime(at);
  struct Case {
    PowerAction action;
    bool vietnamese;
    std::string line;
  };
  const Case cases[] = {
      {.action = PowerAction::sleep, .vietnamese = false, .line = "Sleep at " + t + " (in 5m)"},
      {.action = PowerAction::shutdown, .vietnamese = false, .line = "Shut down at " + t + " (in 5m)"},
      {.action = PowerAction::sleep, .vietnamese = true, .line = "Ngủ lúc " + t + " (in 5m)"},
      {.action = PowerAction::shutdown, .vietnamese = true, .line = "Tắt máy lúc " + t + " (in 5m)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(upcomingLine(PowerSchedule{c.action, at}, kNow, AppLanguage(c.vietnamese)), c.line);
  }
}

TEST(MenuSymbolTest, FollowsTheSessionAndTheUpcomingAction) {
  KeepAwakeRequest indefinite;
  KeepAwakeRequest timed;
  timed.until = kNow + seconds(60);
  KeepAwakeRequest agents;
  agents.whileAgents = true;
  agents.until = kNow + seconds(60);
  KeepAwakeRequest agentsFalse;
  agentsFalse.whileAgents = false;
  struct Case {
    std::string label;
    bool isAwake;
    std::optional<KeepAwakeRequest> session;
    bool upcoming;
    std::string symbol;
  };
  const Case cases[] = {
      {.label = "awake indefinitely", .isAwake = true, .session = indefinite, .symbol = "sun.max.fill"},
      {.label = "awake until a time, with an action after",
       .isAwake = true,
       .session = timed,
       .upcoming = true,
       .symbol = "sun.horizon.fill"},
      {.label = "awake while agents work", .isAwake = true, .session = agents, .symbol = "sparkles"},
      {.label = "agents turned off", .isAwake = true, .session = agentsFalse, .symbol = "sun.max.fill"},
      {.label = "not awake", .isAwake = false, .session = std::nullopt, .symbol = "sun.min"},
      {.label = "not awake, an action scheduled",
       .isAwake = false,
       .session = std::nullopt,
       .upcoming = true,
       .symbol = "moon.zzz"},
      // Published flag not yet refreshed: the engine's session alone does not count.
      {.label = "a session not yet published", .isAwake = false, .session = indefinite, .symbol = "sun.min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<AwakeSession> session;
    if (c.session) session = sessionWith(*c.session);
    EXPECT_EQ(menuSymbolFor(c.isAwake, session, c.upcoming), c.symbol);
  }
}

TEST(AwakeModelTest, PublishesTheEngineStateInItsLanguage) {
  for (bool vietnamese : {false, true}) {
    SCOPED_TRACE(vietnamese ? "Vietnamese" : "English");
    ModelHarness harness;
    auto model = harness.make({.vietnamese = vietnamese});
    EXPECT_FALSE(model->isAwake());
    EXPECT_EQ(model->statusLine(), vietnamese ? "Không giữ thức" : "Not keeping awake");
    EXPECT_EQ(model->upcomingLine(), std::nullopt);
    EXPECT_EQ(model->menuSymbol(), "sun.min");

    model->start();
    EXPECT_TRUE(model->isAwake());
    EXPECT_EQ(model->statusLine(),
              vietnamese ? "Đang giữ máy thức không giới hạn." : "Keeping the computer awake indefinitely.");
    EXPECT_EQ(model->menuSymbol(), "sun.max.fill");

    model->engine().stop(StopReason::userStopped(), kNow);
    model->engine().schedule(PowerAction::sleep, kNow + seconds(600), kNow);
    EXPECT_FALSE(model->isAwake());
    EXPECT_EQ(model->upcomingLine(), upcomingLine(PowerSchedule{PowerAction::sleep, kNow + seconds(600)},
                                                  kNow, AppLanguage(vietnamese)));
    EXPECT_EQ(model->menuSymbol(), "moon.zzz");
  }
}

TEST(AwakeModelTest, StartBuildsTheRequestFromTheSettings) {
  struct Case {
    const char* name;
    SessionChoice choice;
    int minBattery = 10;
    std::string then;
    bool display = false;
    KeepAwakeRequest expected;
  };
  auto request = [](auto edit) {
    KeepAwakeRequest r;
    edit(r);
    return r;
  };
  const Case cases[] = {
      {.name = "indefinite never gets an after-action",
       .then = "sleep",
       .display = true,
       .expected = request([](KeepAwakeRequest& r) { r.keepDisplayOn = true; })},
      {.name = "timed takes the after-action",
       .choice = {.duration = 60min},
       .minBattery = 25,
       .then = "shutdown",
       .expected = request([](KeepAwakeRequest& r) {
         r.until = kNow + seconds(3600);
         r.then = PowerAction::shutdown;
         r.minBattery = 25;
       })},
      {.name = "an unknown after-action is none",
       .choice = {.duration = 15min},
       .then = "Sleep",
       .expected = request([](KeepAwakeRequest& r) { r.until = kNow + seconds(900); })},
      {.name = "a zero floor is no floor",
       .choice = {.whileApp = "org.gnome.Nautilus"},
       .minBattery = 0,
       .then = "sleep",
       .expected = request([](KeepAwakeRequest& r) {
         r.whileApp = "org.gnome.Nautilus";
         r.then = PowerAction::sleep;
         r.minBattery = std::nullopt;
       })},
      {.name = "agents and downloads",
       .choice = {.untilDownloadsDone = true, .whileAgents = true},
       .then = "none",
       .expected = request([](KeepAwakeRequest& r) {
         r.untilDownloadsDone = true;
         r.whileAgents = true;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness;
    auto model = harness.make();
    model->setMinBattery(c.minBattery);
    model->setThenRaw(c.then);
    model->setKeepDisplayOn(c.display);
    model->start(c.choice);
    ASSERT_TRUE(model->engine().state().session);
    EXPECT_EQ(model->engine().state().session->request, c.expected);
  }
}

TEST(AwakeModelTest, SettingsLiveUnderTheirKeysWithTheirDefaults) {
  ModelHarness harness;
  auto model = harness.make();
  EXPECT_FALSE(model->keepDisplayOn());
  EXPECT_EQ(model->thenRaw(), "none");
  EXPECT_EQ(model->minBattery(), 10);
  model->setKeepDisplayOn(true);
  model->setThenRaw("shutdown");
  model->setMinBattery(0);
  EXPECT_EQ(harness.settings()->value("keepDisplayOn").toBool(), true);
  EXPECT_EQ(harness.settings()->value("thenAction").toString(), "shutdown");
  EXPECT_EQ(harness.settings()->value("minBattery").toInt(), 0);
  harness.settings()->setValue("thenAction", "sleep");
  EXPECT_EQ(model->thenRaw(), "sleep");
}

TEST(AwakeModelTest, TheTickAppliesTheLidAndPluggedInSettings) {
  ModelHarness harness;
  harness.hasLid = true;
  harness.power = BatteryReading{.percent = 70, .onBattery = true};
  auto model = harness.make();
  EXPECT_FALSE(model->keepAwakeWithLidClosed());
  EXPECT_FALSE(model->keepAwakeWhilePluggedIn());
  model->setKeepAwakeWithLidClosed(true);
  model->setKeepAwakeWhilePluggedIn(true);
  EXPECT_TRUE(harness.settings()->value("keepAwakeWithLidClosed").toBool());
  EXPECT_TRUE(harness.settings()->value("keepAwakeWhilePluggedIn").toBool());
  EXPECT_FALSE(model->isAwake());

  harness.power->onBattery = false;
  model->tick();
  ASSERT_TRUE(model->engine().state().session);
  EXPECT_EQ(model->engine().state().session->request.reason, "Plugged in");
  EXPECT_TRUE(model->engine().holdsLid());

  harness.power->onBattery = true;
  model->tick();
  EXPECT_FALSE(model->isAwake());
  EXPECT_EQ(harness.holds().active(), 0);

  // On battery at the floor a session keeps its idle hold, drops the lid hold and says so once.
  model->start();
  harness.power->percent = 10;
  model->tick();
  model->tick();
  EXPECT_FALSE(model->engine().holdsLid());
  ASSERT_EQ(harness.notices.size(), 1u);
  EXPECT_EQ(harness.notices[0].title, "Closing the lid will now sleep the computer");

  // A copy that quits at once applies neither rule.
  ModelHarness second;
  second.otherCopy = true;
  second.power = BatteryReading{.percent = 70, .onBattery = false};
  second.settings()->setValue("keepAwakeWhilePluggedIn", true);
  auto quitting = second.make();
  EXPECT_FALSE(quitting->isAwake());
}

TEST(AwakeModelTest, AgentLineFollowsTheAgentsWhileTheSessionWaitsForThem) {
  struct Case {
    bool present;
    bool working;
    std::string english;
    std::string vietnamese;
  };
  const Case cases[] = {
      {.present = false,
       .working = false,
       .english = "No AI agent running yet — waiting up to 3 minutes",
       .vietnamese = "Chưa thấy AI agent nào — chờ tối đa 3 phút"},
      {.present = true,
       .working = true,
       .english = "AI agent is working",
       .vietnamese = "AI agent đang làm việc"},
      {.present = true,
       .working = false,
       .english = "AI agent is idle — stops after 3 minutes idle",
       .vietnamese = "AI agent đang nghỉ — nghỉ đủ 3 phút sẽ thôi giữ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    for (bool vietnamese : {false, true}) {
      SCOPED_TRACE(vietnamese ? "Vietnamese" : "English");
      ModelHarness harness;
      harness.agent = {c.present, c.working};
      auto model = harness.make({.vietnamese = vietnamese});
      model->start({.whileAgents = true});
      EXPECT_EQ(model->agentLine(), vietnamese ? c.vietnamese : c.english);
    }
  }
  ModelHarness harness;
  harness.agent = {true, true};
  auto model = harness.make();
  model->start();
  EXPECT_EQ(model->agentLine(), std::nullopt);
}

TEST(AwakeModelTest, RunningAppsAreRegularNamedOthersSortedByName) {
  ModelHarness harness;
  harness.apps = {
      {1, "org.gnome.Terminal", "Terminal", true},
      {2, "firefox", "Firefox", true},
      {3, "org.kde.ark", "ark", true},
      {4, "org.gnome.Nautilus", std::nullopt, true},
      {5, "tracker", "Tracker", false},
      {6, "com.example.eclair",
       "E\xCC\x81"
       "clair",
       true},  // decomposed É
      {7, "com.example.zed", "Zed", true},
  };
  auto model = harness.make();
  std::vector<int32_t> pids;
  for (const auto& app : model->runningApps()) pids.push_back(app.pid);
  // Lower case after upper case; the composed "É" (U+00C9) after both.
  EXPECT_EQ(pids, (std::vector<int32_t>{2, 1, 7, 3, 6}));
}

TEST(AwakeModelTest, AnAppWithoutIdentifierIsDroppedWhenTheBundleHasNone) {
  // The harness's own bundle has no identifier, so an application without one counts as this app.
  ModelHarness harness;
  harness.apps = {{3, std::nullopt, "ark", true}, {2, "firefox", "Firefox", true}};
  auto model = harness.make();
  ASSERT_EQ(model->runningApps().size(), 1u);
  EXPECT_EQ(model->runningApps()[0].pid, 2);
}

TEST(AwakeModelTest, AFailedLoginItemChangeBeepsAndShowsTheRealState) {
  ModelHarness harness;
  harness.loginFails = true;
  auto model = harness.make();
  model->setLaunchAtLogin(true);
  EXPECT_EQ(harness.beeps, 1);
  EXPECT_FALSE(model->launchAtLogin());
  harness.loginFails = false;
  model->setLaunchAtLogin(true);
  EXPECT_TRUE(model->launchAtLogin());
  model->setLaunchAtLogin(false);
  EXPECT_FALSE(model->launchAtLogin());
  EXPECT_EQ(harness.beeps, 1);
}

}  // namespace
}  // namespace solvane
