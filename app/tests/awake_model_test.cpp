/*
 * Checks what the app shows and does around keeping the computer awake: its sentences, symbols and
 * settings, the scheduled power action, the welcome panel, and the mailbox through which commands
 * arrive. The text tests call free functions with kNow passed in, so nothing depends on the real
 * clock. The model tests fill the fields of a ModelHarness, call make(), which also starts the
 * server, and then move things on with tick(), settle() or turns of the event loop. Fields copied
 * by make(), such as desktop, hasLid and watchCommands, must be set before it; clock, power, agent
 * and loginFails are read through callbacks and may change later. Those callbacks point into the
 * harness, so it is declared before its model and outlives it.
 */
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

#include "app/panels/warning_panel.h"
#include "app/panels/welcome_panel.h"
#include "app/tests/app_test_support.h"
#include "core/pallis_log.h"
#include "engine/clock_texts.h"
#include "engine/velk_info.h"
#include "platform/sdbus_compat.h"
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

// The id and time are fixed, so a text judged at kNow depends on nothing but the request.
AwakeSession sessionWith(KeepAwakeRequest request) { return AwakeSession("ID", kNow, std::move(request)); }

TEST(SessionTextTest, BuildsTheSentenceInBothLanguages) {
  // 65 minutes rather than a round hour, so the text has to show both parts and pad the minutes:
  // 3900 s reads as "1h 05m".
  const Date until = kNow + seconds(65 * 60);
  // Taken from the function that formats clock times, so the expected sentences do not fix the
  // form of the time themselves.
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
  // A condition explicitly set to false must read like one never set, so this row expects the
  // indefinite sentence. The reason is set as well, to show that it does not appear in the text.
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
  // Both languages are built from the same request and the same kNow, so a row that fails in one
  // of them points at the wording, not at the input.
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
  // The refusal goes after the closing action and before the full stop. Its text is quoted as the
  // system gave it, which is why the Vietnamese sentence below ends in the same English words.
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
  // 300 seconds give "in 5m". The Vietnamese lines expect the same "(in 5m)": the verb and the
  // word before the time are translated, the remaining time is not.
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
  // The agents request also has an end time, which makes the row a test of precedence: "sparkles"
  // must win over the "sun.horizon.fill" that an end time alone gives.
  agents.until = kNow + seconds(60);
  KeepAwakeRequest agentsFalse;
  agentsFalse.whileAgents = false;
  struct Case {
    std::string label;
    bool isAwake;
    std::optional<KeepAwakeRequest> session;
    // Rows that leave this out get false, as members omitted from a designated initializer are
    // initialized from empty braces.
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
    // Stays empty for the rows without a request, since having no session is an input of its own
    // here.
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
    // No action is scheduled yet, and that is an empty optional rather than an empty string, so a
    // view can tell when to leave the line out.
    EXPECT_EQ(model->upcomingLine(), std::nullopt);
    EXPECT_EQ(model->menuSymbol(), "sun.min");

    model->start();
    EXPECT_TRUE(model->isAwake());
    EXPECT_EQ(model->statusLine(),
              vietnamese ? "Đang giữ máy thức không giới hạn." : "Keeping the computer awake indefinitely.");
    EXPECT_EQ(model->menuSymbol(), "sun.max.fill");

    // Both calls go to the engine and no tick follows, so the expectations below hold only if the
    // model picks up engine changes by itself.
    model->engine().stop(StopReason::userStopped(), kNow);
    model->engine().schedule(PowerAction::sleep, kNow + seconds(600), kNow);
    EXPECT_FALSE(model->isAwake());
    // The expected text comes from the free function of the same name, whose wording has its own
    // test; here it matters that the model passes on the right schedule and language.
    EXPECT_EQ(model->upcomingLine(), upcomingLine(PowerSchedule{PowerAction::sleep, kNow + seconds(600)},
                                                  kNow, AppLanguage(vietnamese)));
    EXPECT_EQ(model->menuSymbol(), "moon.zzz");
  }
}

TEST(AwakeModelTest, StartBuildsTheRequestFromTheSettings) {
  struct Case {
    const char* name;
    SessionChoice choice;
    // The rows that keep this floor of 10 do not mention it in their expected request, so they
    // rely on a fresh KeepAwakeRequest having the same floor.
    int minBattery = 10;
    std::string then;
    bool display = false;
    KeepAwakeRequest expected;
  };
  // Starts from a default request and lets the row change it, so a row names just the fields that
  // matter to it and the comparison still covers the rest.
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
         // The choice is a duration but the request holds a point in time: 60 minutes from the
         // harness clock is kNow plus 3600 seconds.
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
         // An application condition is an end the session can reach, so the after-action applies
         // here, unlike in the indefinite row, which sets "sleep" too and expects none.
         r.whileApp = "org.gnome.Nautilus";
         r.then = PowerAction::sleep;
         // Zero in the settings means no floor. The request must then hold no value at all, not a
         // floor of 0 percent.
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
    // A new harness for each row, because the setters write to its settings file and the session
    // lives in its engine; sharing one would let a row start from the last one's state.
    ModelHarness harness;
    auto model = harness.make();
    model->setMinBattery(c.minBattery);
    model->setThenRaw(c.then);
    model->setKeepDisplayOn(c.display);
    model->start(c.choice);
    // Ends the test here if no session began, as the next line dereferences the optional.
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
  // Zero is stored as it is; turning it into "no floor" happens when a request is built, so the
  // settings keep what the user picked.
  model->setMinBattery(0);
  EXPECT_EQ(harness.settings()->value("keepDisplayOn").toBool(), true);
  EXPECT_EQ(harness.settings()->value("thenAction").toString(), "shutdown");
  EXPECT_EQ(harness.settings()->value("minBattery").toInt(), 0);
  // Written past the model, straight into the settings. The getter must return the new value, so
  // the model may not keep a copy from its own last write.
  harness.settings()->setValue("thenAction", "sleep");
  EXPECT_EQ(model->thenRaw(), "sleep");
}

TEST(AwakeModelTest, TheTickAppliesTheLidAndPluggedInSettings) {
  ModelHarness harness;
  harness.hasLid = true;
  // This reading feeds the lid and plugged-in rules. The engine's stop rules look at
  // harness.machine() instead, so changing the percentage here does not end a session through its
  // battery floor.
  harness.power = BatteryReading{.percent = 70, .onBattery = true};
  auto model = harness.make();
  EXPECT_FALSE(model->keepAwakeWithLidClosed());
  EXPECT_FALSE(model->keepAwakeWhilePluggedIn());
  model->setKeepAwakeWithLidClosed(true);
  model->setKeepAwakeWhilePluggedIn(true);
  EXPECT_TRUE(harness.settings()->value("keepAwakeWithLidClosed").toBool());
  EXPECT_TRUE(harness.settings()->value("keepAwakeWhilePluggedIn").toBool());
  // Turning the settings on while on battery starts nothing; the rule needs external power as
  // well.
  EXPECT_FALSE(model->isAwake());

  // The server asks for the power source through a callback, so changing the field is enough and
  // the next tick sees it.
  harness.power->onBattery = false;
  model->tick();
  ASSERT_TRUE(model->engine().state().session);
  EXPECT_EQ(model->engine().state().session->request.reason, "Plugged in");
  EXPECT_TRUE(model->engine().holdsLid());

  // A session the plugged-in rule began must end with the power that justified it, and give back
  // its holds, the lid's included.
  harness.power->onBattery = true;
  model->tick();
  EXPECT_FALSE(model->isAwake());
  EXPECT_EQ(harness.holds().active(), 0);

  // On battery at the floor a session keeps its idle hold, drops the lid hold and says so once.
  model->start();
  // 10 percent is also the default of the battery setting, so this checks the boundary itself:
  // being at the floor counts, not just being below it.
  harness.power->percent = 10;
  model->tick();
  // The second tick finds the same conditions. A notice sent on each tick would make the count
  // below 2.
  model->tick();
  EXPECT_FALSE(model->engine().holdsLid());
  ASSERT_EQ(harness.notices.size(), 1u);
  EXPECT_EQ(harness.notices[0].title, "Closing the lid will now sleep the computer");

  // A copy that quits at once applies neither rule.
  ModelHarness second;
  second.otherCopy = true;
  second.power = BatteryReading{.percent = 70, .onBattery = false};
  // Set before make(), because starting the server already runs a first tick. A copy that applied
  // the rule would be awake by the time make() returns.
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
      // The two flags are "present" and "working", in that order. They are read when asked for, so
      // the same start() gives three different lines.
      harness.agent = {c.present, c.working};
      auto model = harness.make({.vietnamese = vietnamese});
      model->start({.whileAgents = true});
      EXPECT_EQ(model->agentLine(), vietnamese ? c.vietnamese : c.english);
    }
  }
  // An agent is present and working, but this session does not wait for agents, so there must be
  // no line: the session decides whether it shows, the agents decide what it says.
  ModelHarness harness;
  harness.agent = {true, true};
  auto model = harness.make();
  model->start();
  EXPECT_EQ(model->agentLine(), std::nullopt);
}

TEST(AwakeModelTest, RunningAppsAreRegularNamedOthersSortedByName) {
  ModelHarness harness;
  // Pid 4 drops out for having no name and pid 5 for not being a regular application. The rest are
  // listed out of order, so the result cannot match by accident.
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
  // Pid 6 shows that names are composed before they are compared. Left decomposed, its name would
  // begin with a plain E, which sorts ahead of the F of Firefox, and the pid would come first
  // instead of last.
  for (const auto& app : model->runningApps()) pids.push_back(app.pid);
  // Lower case after upper case; the composed "É" (U+00C9) after both.
  EXPECT_EQ(pids, (std::vector<int32_t>{2, 1, 7, 3, 6}));
}

TEST(AwakeModelTest, AnAppWithoutIdentifierIsDroppedWhenTheBundleHasNone) {
  // The harness's own bundle has no identifier, so an application without one counts as this app.
  ModelHarness harness;
  // Two empty optionals compare equal, so the application without an identifier matches this app's
  // own missing one. Firefox has an identifier and therefore stays.
  harness.apps = {{3, std::nullopt, "ark", true}, {2, "firefox", "Firefox", true}};
  auto model = harness.make();
  ASSERT_EQ(model->runningApps().size(), 1u);
  EXPECT_EQ(model->runningApps()[0].pid, 2);
}

TEST(AwakeModelTest, ASecondCopyQuitsAfterItsFirstTickAndLeavesTheMailboxToTheFirst) {
  ModelHarness harness;
  harness.otherCopy = true;
  const Mailbox shared = harness.mailbox();
  const AwakeState running{
      .session = AwakeSession("A", kNow, KeepAwakeRequest()), .appPID = 4242, .updated = kNow};
  shared.saveState(running);
  // Left waiting on purpose: a second copy that served the mailbox would take this command and
  // write a reply under its id.
  shared.send(VelkCommand{"11111111-1111-1111-1111-111111111111", "keep_awake", {}, kNow});
  auto model = harness.make();
  // Quitting goes through the event loop, so nothing has happened when make() returns; settle()
  // delivers it.
  EXPECT_EQ(harness.quits, 0);
  settle();
  EXPECT_EQ(harness.quits, 1);
  // The running copy's state and its waiting command are untouched.
  EXPECT_EQ(shared.loadState(), running);
  EXPECT_EQ(shared.takeCommands(kNow).commands.size(), 1u);
  EXPECT_FALSE(shared.takeReply("11111111-1111-1111-1111-111111111111"));

  // The counterpart: with no other copy the same steps must not quit, so the count above comes
  // from otherCopy and not from starting up.
  ModelHarness alone;
  auto single = alone.make();
  settle();
  EXPECT_EQ(alone.quits, 0);
}

TEST(AwakeModelTest, WelcomePanelShowsOnceAndOpenAtLoginRegisters) {
  ModelHarness harness;
  {
    auto model = harness.make({.welcomed = false});
    WelcomePanel welcome(*model);
    // Marked before the delay, so a launch that ends now never shows it again.
    EXPECT_TRUE(harness.settings()->value("welcomed").toBool());
    // Even a delay of 0 ms needs a turn of the event loop, so the panel cannot exist yet although
    // the setting is already written.
    EXPECT_EQ(welcome.panel(), nullptr);
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    EXPECT_TRUE(welcome.panel()->isVisible());
    EXPECT_EQ(welcome.panel()->windowTitle(), "Solvane");
    // Undecorated and of fixed size: no title bar to maximise or minimise it.
    EXPECT_TRUE(welcome.panel()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(welcome.panel()->minimumSize(), welcome.panel()->maximumSize());
    EXPECT_EQ(welcome.panel()->width(), 420);
    welcome.panel()->findChild<QPushButton*>("openAtLogin")->click();
    EXPECT_TRUE(harness.loginEnabled);
    EXPECT_TRUE(model->launchAtLogin());
    // The panel is given up at the click itself, before the event loop runs; the settle() after it
    // carries out whatever deletion is still pending.
    EXPECT_EQ(welcome.panel(), nullptr);
    settle();
  }
  // Uses the same harness and so the same settings file. Passing welcomed as false does not clear
  // the key, it just leaves it unwritten, so what the first launch stored decides here.
  auto again = harness.make({.welcomed = false});
  WelcomePanel welcome(*again);
  settle();
  EXPECT_EQ(welcome.panel(), nullptr);
}

TEST(AwakeModelTest, WelcomeNotNowAndACloseRequestOnlyClose) {
  struct Row {
    const char* name;
    std::function<void(QWidget&)> dismiss;
  };
  const Row rows[] = {
      {.name = "Not Now",
       .dismiss = [](QWidget& panel) { panel.findChild<QPushButton*>("notNow")->click(); }},
      // What the window manager's close request comes to.
      {.name = "close request", .dismiss = [](QWidget& panel) { panel.close(); }},
  };
  // The first launch marks the welcome as shown, so each way of closing needs a harness with
  // settings of its own.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness harness;
    auto model = harness.make({.vietnamese = true, .welcomed = false});
    WelcomePanel welcome(*model);
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    EXPECT_EQ(welcome.panel()->findChild<QPushButton*>("notNow")->text(), "Để sau");
    row.dismiss(*welcome.panel());
    settle();
    EXPECT_EQ(welcome.panel(), nullptr);
    EXPECT_FALSE(harness.loginEnabled);
  }
}

TEST(AwakeModelTest, WithoutADesktopTheWarningIsALogLineAndTheActionStillWaitsItsMinute) {
  ModelHarness harness;
  harness.desktop = false;
  auto model = harness.make({.welcomed = false});
  int welcomes = 0;
  // Connecting after make() is early enough, because the signal would come from the event loop,
  // which first runs in settle().
  QObject::connect(model.get(), &AwakeModel::welcomeDue, [&] { ++welcomes; });
  settle();
  EXPECT_EQ(welcomes, 0);
  EXPECT_FALSE(harness.settings()->value("welcomed").toBool()) << "kept for the first start on a desktop";

  // Reads the log afresh on each call, keeps the lines that announce something and cuts them after
  // their first space, so the varying field at the front does not have to be matched.
  auto warnings = [&] {
    std::vector<std::string> lines;
    std::istringstream log(harness.log());
    for (std::string line; std::getline(log, line);) {
      if (line.find(" will ") != std::string::npos) lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
  };
  model->engine().schedule(PowerAction::sleep, kNow + 30s, kNow);
  model->tick();
  // The warning was logged by the first tick with 30 seconds left. This tick must not repeat it,
  // or the list would hold a second line saying "in 25s".
  harness.clock = kNow + 5s;
  model->tick();
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"The computer will sleep at " + ClockTexts::shortTime(kNow + 30s) +
                                     " (in 30s). No screen shows this warning; solvane "
                                     "cancel_schedule cancels it."});
  EXPECT_EQ(model->announcedWarning(), std::nullopt);
  EXPECT_EQ(harness.beeps, 0);
  EXPECT_TRUE(harness.enginePerformed.empty()) << "performed before its time";
  // Exactly the scheduled moment, not one second later: the action is due as soon as the clock
  // reaches its time.
  harness.clock = kNow + 30s;
  model->tick();
  EXPECT_EQ(harness.enginePerformed, std::vector<PowerAction>{PowerAction::sleep});

  // A cancelled shutdown is announced the same way and then never performed.
  model->engine().schedule(PowerAction::shutdown, kNow + 75s, kNow + 30s);
  harness.clock = kNow + 40s;
  model->tick();
  ASSERT_EQ(warnings().size(), 2u);
  EXPECT_TRUE(warnings()[1].starts_with("The computer will shut down at ")) << warnings()[1];
  EXPECT_TRUE(warnings()[1].find("(in 35s)") != std::string::npos) << warnings()[1];
  model->engine().cancelSchedule();
  // Five seconds past the cancelled time. The list must still hold just the earlier sleep.
  harness.clock = kNow + 80s;
  model->tick();
  EXPECT_EQ(harness.enginePerformed, std::vector<PowerAction>{PowerAction::sleep});
  EXPECT_EQ(model->announcedWarning(), std::nullopt);
}

TEST(AwakeModelTest, AFailedLoginItemChangeBeepsAndShowsTheRealState) {
  ModelHarness harness;
  // Makes the harness throw from its login item callback. The model has to absorb that, beep once
  // and go on showing the state the system reports, not the one asked for.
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

TEST(AwakeModelTest, ACommandSignalTicksTheEngine) {
  test_support::PrivateBus bus;
  // Must be in place before make(), where the server starts to watch for commands, and the bus is
  // declared first so that it outlives its users.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  ModelHarness harness;
  harness.watchCommands = true;
  auto model = harness.make();

  const std::string id = "22222222-2222-2222-2222-222222222222";
  harness.mailbox().send(VelkCommand{id, "keep_awake", {}, kNow});
  {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
    auto object = platform::busObject(*connection, "/com/fennick/solvane");
    object->emitSignal("command").onInterface("com.fennick.solvane");
  }
  // The predicate turns the Qt event loop itself. Waiting without that would leave the model no
  // chance to handle what has arrived.
  EXPECT_TRUE(test_support::waitUntil([&] {
    QCoreApplication::processEvents();
    return model->isAwake();
  }));
  std::optional<VelkReply> reply = harness.mailbox().takeReply(id);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
}

// No bus, and a timer that never fires within the test: only the files' arrival can wake the model,
// also after the inbox was removed and made anew.
TEST(AwakeModelTest, CommandsDroppedIntoTheInboxWakeTheModelWithoutASignal) {
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  ModelHarness harness;
  harness.watchCommands = true;
  harness.tickInterval = std::chrono::hours(1);
  auto model = harness.make();
  ASSERT_TRUE(std::filesystem::is_directory(harness.mailbox().inbox())) << "made for the watch";

  // Keeps the reply from the poll that found it instead of asking for it again. The check inside
  // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
  // callers assert on the result.
  auto answered = [&](const std::string& id) {
    std::optional<VelkReply> reply;
    EXPECT_TRUE(test_support::waitUntil([&] {
      QCoreApplication::processEvents();
      reply = harness.mailbox().takeReply(id);
      return reply.has_value();
    }));
    return reply;
  };
  const std::string first = "33333333-3333-3333-3333-333333333333";
  harness.mailbox().send(VelkCommand{first, "keep_awake", {}, kNow});
  std::optional<VelkReply> reply = answered(first);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_TRUE(model->isAwake());

  // Removed: the next tick (here by hand, as the timer or a signal would) makes and watches it again.
  std::filesystem::remove_all(harness.mailbox().inbox());
  // Lets the watch notice the removal before the tick. The tick in turn comes before the next
  // send: a command already waiting would be answered by the tick itself and say nothing about the
  // new watch.
  QCoreApplication::processEvents();
  model->tick();
  const std::string second = "44444444-4444-4444-4444-444444444444";
  harness.mailbox().send(VelkCommand{second, "stop_keep_awake", {}, kNow});
  reply = answered(second);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_FALSE(model->isAwake());
}

TEST(AwakeModelTest, AFloodOfCommandsIsWorkedOffWhileTheEventLoopRuns) {
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  ModelHarness harness;
  harness.watchCommands = true;
  // Three batches, so one tick cannot finish the work and at least two more have to follow without
  // a timer.
  constexpr size_t kFlood = 3 * Mailbox::commandBatch;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kFlood; ++i) {
    // The pattern gives 24 fixed characters and 12 digits, 36 in all, which fits with its
    // terminating zero.
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i);
    ids.push_back(id);
    harness.mailbox().send(VelkCommand{id, "ping", {}, kNow});
  }
  // Counts reply files by name and leaves them where they are, so it can be called again and again
  // without changing what it measures.
  auto answered = [&] {
    size_t count = 0;
    for (const std::string& id : ids)
      count += std::filesystem::exists(harness.mailbox().outbox() / (id + ".json"));
    return count;
  };
  auto model = harness.make();
  // The first tick answers one batch and hands the rest to the following ticks, between which the
  // event loop runs: the app answers its menu and the signal of a newer command meanwhile.
  EXPECT_EQ(answered(), Mailbox::commandBatch);
  // A few turns of the loop, far less than the 5-second timer would need.
  for (int turn = 0; turn < 20 && (answered() < kFlood || model->engine().commandsWaiting()); ++turn)
    QCoreApplication::processEvents();
  // The loop above gives up after 20 turns, so follow-up ticks that never came show as a failed
  // count here rather than a test that hangs.
  EXPECT_EQ(answered(), kFlood);
  EXPECT_FALSE(model->engine().commandsWaiting());
}

TEST(AwakeModelTest, TheSettingsFileIsRefusedWhenALinkOrAFifoTakesItsPlace) {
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
    // Removes a link itself and not the file it points to, and is no error when nothing is there,
    // as in the first row.
    fs::remove(file);
    std::ofstream(target, std::ios::trunc) << "my own notes\n";
    c.prepare();
    std::vector<std::string> logged;
    // Never waits on a FIFO, never writes through the link.
    auto settings =
        AwakeModelSystem::settingsAt(file, [&](const std::string& line) { logged.push_back(line); });
    // Settings must work in all three rows. When the file is refused they are kept elsewhere, so
    // the value can be read back but is not in the refused place.
    settings->setValue("keepDisplayOn", true);
    // Forces the write now; QSettings otherwise delays it, and the file checks below would look
    // too early.
    settings->sync();
    EXPECT_EQ(settings->value("keepDisplayOn").toBool(), true);
    EXPECT_EQ(test_support::readFile(target), "my own notes\n");
    if (c.logged.empty()) {
      EXPECT_TRUE(logged.empty());
      EXPECT_EQ(fs::path(settings->fileName().toStdString()), file);
      EXPECT_NE(test_support::readFile(file).find("keepDisplayOn=true"), std::string::npos);
    } else {
      EXPECT_THAT(logged, ::testing::ElementsAre(c.logged));
      EXPECT_NE(fs::path(settings->fileName().toStdString()), file);
      // symlink_status does not follow the link, which would otherwise lead to the regular notes
      // file. It also shows that saving did not replace the link or the FIFO with a file of its
      // own.
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)));
    }
  }
}

TEST(AwakeModelTest, TheCopyThatClaimsTheMailboxServesItAndClearsLeftovers) {
  test_support::ScratchFolder root;
  // Claiming also clears leftovers beside client configuration files in the home folder, so HOME
  // has to point into the scratch folder before the first claim.
  test_support::ScopedEnvironment home("HOME", root.path().string());
  test_support::ScopedEnvironment logs("XDG_STATE_HOME", (root.path() / "state").string());
  const Mailbox mailbox{root.path() / "mailbox"};
  // Worked out after both variables are set, so that it names the log in the scratch folder.
  const std::string logFile = PallisLog::fileURL(VelkInfo::appID);
  // A log that does not exist yet gives no lines, which lets the check for a silent claim work
  // before anything was written.
  auto logLines = [&] {
    std::ifstream in(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };

  // Left by writers killed mid-write: a tool in the inbox, the configuration writer beside a
  // client's configuration file. The process id is far above any the kernel hands out.
  const fs::path staleCommand = mailbox.inbox() / ".A.json.2147483600-0-1.tmp";
  const fs::path staleConfig = root.path() / ".cursor" / ".mcp.json.2147483600-3-7.tmp";
  for (const fs::path& file : {staleCommand, staleConfig}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{";
  }
  {
    AwakeModel::MailboxClaim first = AwakeModel::claimMailbox(mailbox);
    EXPECT_TRUE(first.lock);
    EXPECT_FALSE(first.otherCopyRunning);
    EXPECT_FALSE(fs::exists(staleCommand));
    EXPECT_FALSE(fs::exists(staleConfig));

    // The first claim is still held in this scope, so the second must fail even within the same
    // process, and must report it as another copy running.
    AwakeModel::MailboxClaim second = AwakeModel::claimMailbox(mailbox);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.otherCopyRunning);
  }
  // Losing the claim to a running copy is an ordinary outcome and leaves no line in the log.
  EXPECT_TRUE(logLines().empty());

  // A mailbox that is not ours alone: refused with one log line, and no copy counts as running.
  fs::create_directories(root.path() / "elsewhere");
  // The real folder has to go first, as a link cannot be created where something already exists.
  fs::remove_all(mailbox.inbox());
  fs::create_directory_symlink(root.path() / "elsewhere", mailbox.inbox());
  // Both earlier claims ended with their scope, so this refusal comes from the link and not from a
  // lock still held. That is why otherCopyRunning must be false: the caller can tell the two cases
  // apart.
  AwakeModel::MailboxClaim refused = AwakeModel::claimMailbox(mailbox);
  EXPECT_FALSE(refused.lock);
  EXPECT_FALSE(refused.otherCopyRunning);
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      lines[0].ends_with(" Solvane will not use " + mailbox.inbox().string() + ": it is a symbolic link."))
      << lines[0];
}

}  // namespace
}  // namespace solvane
