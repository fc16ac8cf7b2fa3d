// The six agent actions as agents see them, what the forwarding ones send, and the two local status
// answers with and without a state file. The last test runs the whole path: a command through the
// client to a live engine loop whose power hold lands in a mocked logind, and awake_status lists it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "battery/battery_reader.h"
#include "core/action_error.h"
#include "engine/awake_engine.h"
#include "engine/clock_texts.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_actions.h"
#include "platform/process_signal.h"
#include "platform/testing/fake_power_sources.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fixed moment for the tests that format times. Every date in the status tests is an offset from
// it, so expected texts such as "in 1h 00m" do not depend on when the tests run.
const Date kNow = dateFromSeconds(1750280400);

// A key that is absent comes back as the string "(missing)", which differs from JSON null. An
// expectation of JSONValue(nullptr) therefore also proves that the key is present. A result
// without data makes value() throw, which fails the test.
JSONValue member(const ActionResult& result, const char* key) {
  return result.data.value()[key].value_or(JSONValue("(missing)"));
}

// The table is compared with the list by index, so the order of its rows is part of what is
// checked. Moving an action in the listing means moving its row, and the two fixed indexes used
// after the loop.
TEST(VelkActionsTest, SixActionsInListingOrderWithTheirHints) {
  struct Expected {
    std::string name;
    std::string title;
    bool readOnly;
    bool destructive;
    bool idempotent;
    std::vector<std::string> properties;
    // No value here means that the schema must have no "required" key at all, not that it holds an
    // empty list: the lookup in the loop yields an empty optional for an absent key, and the two
    // optionals are compared as they are.
    std::optional<JSONValue> required;
  };
  // The property names stand in alphabetical order because they are compared in the order in which
  // the schema's object is iterated. A new argument has to be put in its sorted place here.
  const Expected expected[] = {
      {.name = "keep_awake",
       .title = "Keep Computer Awake",
       .readOnly = false,
       // It can shut the computer down afterwards.
       .destructive = true,
       .idempotent = false,
       .properties = {"duration", "keep_display_on", "reason", "stop_below_battery", "then", "until",
                      "until_downloads_done", "while_agents", "while_app", "while_pid"},
       .required = std::nullopt},
      {.name = "stop_keep_awake",
       .title = "Stop Keeping Awake",
       .readOnly = false,
       .destructive = false,
       .idempotent = true,
       .properties = {},
       .required = std::nullopt},
      {.name = "awake_status",
       .title = "Awake Status",
       .readOnly = true,
       .destructive = false,
       .idempotent = true,
       .properties = {},
       .required = std::nullopt},
      {.name = "schedule_power",
       .title = "Schedule Sleep or Shutdown",
       .readOnly = false,
       .destructive = true,
       .idempotent = false,
       .properties = {"action", "at"},
       .required = JSONValue::array({"action", "at"})},
      {.name = "battery_status",
       .title = "Battery Status",
       .readOnly = true,
       .destructive = false,
       .idempotent = true,
       .properties = {},
       .required = std::nullopt},
      {.name = "cancel_schedule",
       .title = "Cancel Scheduled Sleep/Shutdown",
       .readOnly = false,
       .destructive = false,
       .idempotent = true,
       .properties = {},
       .required = std::nullopt},
  };
  // The actions are only listed here and none is run, so a mailbox path that does not exist and a
  // zero time-out are enough.
  const std::vector<AgentAction> actions = VelkActions::all(VelkClient(Mailbox{"/nonexistent"}, 0ms));
  // This has to stop the test and not merely record a failure, since the loop uses the index of
  // one list to read the other. With a seventh action it would read past the end of the table.
  ASSERT_EQ(actions.size(), std::size(expected));
  for (size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actions[i].name, expected[i].name);
    EXPECT_EQ(actions[i].title, expected[i].title);
    EXPECT_EQ(actions[i].readOnly, expected[i].readOnly);
    EXPECT_EQ(actions[i].destructive, expected[i].destructive);
    EXPECT_EQ(actions[i].idempotent, expected[i].idempotent);
    const JSONValue& schema = actions[i].inputSchema;
    EXPECT_EQ(schema["type"], JSONValue("object"));
    std::vector<std::string> properties;
    // A named copy keeps the object alive for the whole loop. Iterating over the chained calls
    // directly could leave the loop reading temporaries that were destroyed before its first pass.
    const JSONValue::Object listed = schema["properties"].value().objectValue().value();
    for (const auto& [key, value] : listed) properties.push_back(key);
    EXPECT_EQ(properties, expected[i].properties);
    EXPECT_EQ(schema["required"], expected[i].required);
  }
  // Indexes 0 and 3 are keep_awake and schedule_power, as the loop has just established. Their
  // choices differ on purpose: "none" is a valid ending for a session, but a schedule without an
  // action is refused.
  EXPECT_EQ(actions[0].inputSchema["properties"].value()["then"].value()["enum"],
            JSONValue::array({"none", "sleep", "shutdown"}));
  EXPECT_EQ(actions[0].inputSchema["properties"].value()["while_pid"].value()["type"], JSONValue("integer"));
  EXPECT_EQ(actions[3].inputSchema["properties"].value()["action"].value()["enum"],
            JSONValue::array({"sleep", "shutdown"}));
  EXPECT_THAT(VelkActions::instructions(),
              StartsWith("Solvane keeps this computer awake (prevents idle sleep)"));

  // What an agent reads speaks of Linux: no Mac menu bar, bundle ids or Mac apps.
  std::string everything = VelkActions::instructions();
  // Descriptions and schemas are joined into one string, so a word hidden in the description of a
  // single argument is found too. The search is for case-sensitive substrings: "Dock" would also
  // catch "Docker", but not "dock".
  for (const AgentAction& action : actions) everything += action.description + action.inputSchema.jsonLine();
  for (const char* word : {"menu bar", "bundle id", "Xcode", "Final Cut", "Dock", "Finder"}) {
    EXPECT_THAT(everything, ::testing::Not(HasSubstr(word)));
  }
}

// Gives each test a home of its own and a session bus address where nothing listens, so that
// neither the user's mailbox nor the desktop's bus is touched.
class VelkActionsMailboxTest : public ::testing::Test {
 protected:
  VelkActionsMailboxTest()
      : home_("ORVENT_HOME", (folder_.path() / "home").string()),
        sessionBus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string()) {}

  // Asks for the default base at each call, which is after the constructor has set ORVENT_HOME. A
  // mailbox built earlier could name another home.
  Mailbox mailbox() const { return Mailbox{Mailbox::defaultBase()}; }

  // Must stay the first member. Members are initialised in the order of declaration, and the
  // initialisers of the two below call folder_.path().
  ScratchFolder folder_;
  ScopedEnvironment home_;
  ScopedEnvironment sessionBus_;
};

// With a time-out of 0ms the client writes its command and gives up at once, as no engine runs. A
// command that passed the check therefore ends in the time-out message and leaves a file, while a
// refused one ends in its own message and leaves nothing.
TEST_F(VelkActionsMailboxTest, ForwardingActionsSendOnlyValidCommands) {
  // Claimed as the app claims it, so the client finds an app and starts none.
  const std::optional<platform::FileLock> claim = mailbox().claimForApp();
  ASSERT_TRUE(claim);
  const ActionRegistry registry(VelkActions::all(VelkClient(mailbox(), 0ms)));

  struct Case {
    std::string action;
    JSONValue::Object arguments;
    std::string failure;
    // An empty object and no value mean different things: the first says that a command was
    // written without arguments, the second that no command was written.
    std::optional<JSONValue::Object> sent;  // the command's arguments, when one was written
  };
  const std::string timeOut =
      "Solvane app did not respond. Open Solvane from the application menu and try again.";
  // Two rows differ in how they treat surplus arguments. For keep_awake the unknown "extra"
  // travels on to the app unchanged, while stop_keep_awake takes no arguments and sends an empty
  // object in place of "ignored".
  const Case cases[] = {
      {.action = "keep_awake", .arguments = {}, .failure = timeOut, .sent = JSONValue::Object{}},
      {.action = "keep_awake",
       .arguments = {{"duration", "2h"}, {"extra", 1}},
       .failure = timeOut,
       .sent = JSONValue::Object{{"duration", "2h"}, {"extra", 1}}},
      {.action = "keep_awake",
       .arguments = {{"duration", "0m"}},
       .failure = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m.",
       .sent = std::nullopt},
      {.action = "stop_keep_awake",
       .arguments = {{"ignored", true}},
       .failure = timeOut,
       .sent = JSONValue::Object{}},
      {.action = "schedule_power",
       .arguments = {{"action", "none"}, {"at", "45m"}},
       .failure = "action must be sleep or shutdown.",
       .sent = std::nullopt},
      {.action = "schedule_power",
       .arguments = {{"action", "sleep"}, {"at", "45m"}},
       .failure = timeOut,
       .sent = JSONValue::Object{{"action", "sleep"}, {"at", "45m"}}},
      {.action = "cancel_schedule", .arguments = {}, .failure = timeOut, .sent = JSONValue::Object{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " " + JSONValue(c.arguments).jsonLine());
    std::error_code ignored;
    // Starts each row with no commands, so the count further down covers this row alone. The error
    // code keeps a failed removal from throwing out of the loop.
    fs::remove_all(mailbox().inbox(), ignored);
    try {
      // No row may return normally, not even those whose command is sent, because nobody is there
      // to answer.
      registry.run(c.action, c.arguments);
      ADD_FAILURE() << "no error";
    } catch (const ActionError& error) {
      EXPECT_EQ(error.message(), c.failure);
    }
    // The client stamped its files by the machine's clock, so the reader gets that clock too and
    // not the fixed kNow.
    std::vector<VelkCommand> commands = mailbox().takeCommands(currentDate()).commands;
    if (!c.sent) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, c.action);
    EXPECT_EQ(commands[0].arguments, *c.sent);
  }
}

// Chosen so that rows have to be sorted, dropped and told apart. The zoom.us pair shares pid and
// name and differs only in kind, and powerd has one row that is listed and one that is not. Only
// the last two rows name a holder apart from the process.
const std::vector<PowerAssertionInfo> kAssertions = {
    {4242, "zoom.us", "PreventUserIdleSystemSleep", "Zoom meeting", ""},
    {4242, "zoom.us", "PreventUserIdleDisplaySleep", "Zoom meeting", ""},
    {77, "powerd", "PreventUserIdleSystemSleep", "Powerd - Prevent sleep while display is on", ""},
    {77, "powerd", "PreventSystemSleep", "Powerd - maintenance", ""},
    {12, "backupd", "NoIdleSleepAssertion", "backup", ""},
    {13, "caffeinate", "NoIdleSleep", "", ""},
    {2211, "systemd-inhibit", "PreventSystemSleep", "Rendering", "", std::nullopt, "Video Export"},
    {612, "NetworkManager", "DelaySystemSleep", "turn off networks", "", std::nullopt, "NetworkManager"},
};

TEST_F(VelkActionsMailboxTest, StatusWithoutAStateFile) {
  // The assertions are passed in, so the result does not depend on what is running on the machine.
  // The expected explanation comes from the same AssertionReader::explain, so this test fixes its
  // place after the first line and not its wording.
  const ActionResult result = VelkActions::status(mailbox(), kNow, kAssertions);
  EXPECT_EQ(result.text,
            "Solvane is not keeping the computer awake.\n" + AssertionReader::explain(kAssertions));
  EXPECT_EQ(member(result, "orvent_active"), JSONValue(false));
  EXPECT_EQ(member(result, "until"), JSONValue(nullptr));
  EXPECT_EQ(member(result, "scheduled"), JSONValue(nullptr));
  // The holder is taken as a JSONValue so that one helper serves both forms: nullptr becomes JSON
  // null for rows without a holder, and a string becomes text.
  auto holder = [](int pid, const char* process, JSONValue who, const char* name) {
    return JSONValue::object(
        {{"pid", pid}, {"process", process}, {"holder", std::move(who)}, {"name", name}});
  };
  // Of the eight rows, five land here in their original order and one under delaying_sleep. The
  // display row of zoom.us and powerd's "Prevent sleep while display is on" appear in neither
  // list. An empty name, as caffeinate has, is kept as an empty string.
  EXPECT_EQ(member(result, "blocking_sleep"),
            JSONValue::array({
                holder(4242, "zoom.us", nullptr, "Zoom meeting"),
                holder(77, "powerd", nullptr, "Powerd - maintenance"),
                holder(12, "backupd", nullptr, "backup"),
                holder(13, "caffeinate", nullptr, ""),
                holder(2211, "systemd-inhibit", "Video Export", "Rendering"),
            }));
  EXPECT_EQ(member(result, "delaying_sleep"),
            JSONValue::array({holder(612, "NetworkManager", "NetworkManager", "turn off networks")}));
  EXPECT_EQ(member(result, "session"), JSONValue(nullptr));
}

// The same saved session is told in four situations. The pid in the state file decides whether it
// counts as running: a pid without a process turns the whole state into that of an app that is
// gone.
TEST_F(VelkActionsMailboxTest, StatusFromAStateFile) {
  KeepAwakeRequest request;
  // Two hours after kNow, which is where the 7200 seconds_left in the expected session come from.
  // The other fields keep their defaults, among them the battery limit of 10.
  request.until = kNow + 2h;
  AwakeState state;
  state.session = AwakeSession("S", kNow - 1h, request);
  state.lastEnded = "The last session ended at 8:00 PM: time is up.";

  struct Case {
    std::string label;
    int32_t pid;
    Date scheduledAt;
    std::string text;
    bool active;
    // Whether the data must list the schedule, which is not the same as the text naming it. A
    // schedule one minute in the past vanishes from the text but stays in the data while the app
    // runs.
    bool scheduled;
    std::optional<std::string> refused = std::nullopt;
    bool lidHeld = false;
  };
  const Date ahead = kNow + 1h;
  const Date past = kNow - 1min;
  // A copy, so that the expected text of a refused hold can be worked out without changing the
  // session that the other rows summarise.
  AwakeSession refusedSession = *state.session;
  refusedSession.holdRefused = "logind is not running";
  const std::string lastEnded = " The last session ended at 8:00 PM: time is up.";
  // The pid 0x7FFFFFF0 is 2147483632, far above the 4194304 at which Linux caps process ids, so it
  // cannot belong to a process. The texts are computed before the loop sets lidHeld, so the row
  // with the lid held shows that this flag reaches the data and leaves the text alone.
  const Case cases[] = {
      {.label = "app gone",
       .pid = 0x7FFFFFF0,
       .scheduledAt = ahead,
       .text = "Solvane is not keeping the computer awake." + lastEnded,
       .active = false,
       .scheduled = false},
      {.label = "app running",
       .pid = platform::ownProcessID(),
       .scheduledAt = ahead,
       .text = state.session->summary(kNow) + " Scheduled sleep at " + ClockTexts::scheduleTime(ahead) +
               " (in 1h 00m)." + lastEnded,
       .active = true,
       .scheduled = true,
       .lidHeld = true},
      {.label = "app running, schedule passed",
       .pid = platform::ownProcessID(),
       .scheduledAt = past,
       .text = state.session->summary(kNow) + lastEnded,
       .active = true,
       .scheduled = true},
      {.label = "app running, the system refused to hold it",
       .pid = platform::ownProcessID(),
       .scheduledAt = past,
       .text = refusedSession.status(kNow) + lastEnded,
       .active = true,
       .scheduled = true,
       .refused = "logind is not running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One state object serves all rows, so each pass has to set all four varying fields. Left
    // unset, a refusal or a held lid would carry over into the next row.
    state.appPID = c.pid;
    state.schedule = PowerSchedule{PowerAction::sleep, c.scheduledAt};
    state.session->holdRefused = c.refused;
    state.session->lidHeld = c.lidHeld;
    mailbox().saveState(state);
    const ActionResult result = VelkActions::status(mailbox(), kNow, {});
    EXPECT_EQ(result.text, c.text + "\n" + AssertionReader::explain({}));
    EXPECT_EQ(member(result, "orvent_active"), JSONValue(c.active));
    // Expected in every row, including the one whose app is gone: the end time is read from the
    // stored session even when that session is no longer reported as active.
    EXPECT_EQ(member(result, "until"), JSONValue(isoString(*request.until)));
    EXPECT_EQ(member(result, "scheduled"),
              c.scheduled ? JSONValue::object({{"action", "sleep"}, {"at", isoString(c.scheduledAt)}})
                          : JSONValue(nullptr));
    EXPECT_EQ(member(result, "blocking_sleep"), JSONValue(JSONValue::Array{}));
    // The session as the text tells it, only while it runs.
    const JSONValue session = JSONValue::object({
        {"started", isoString(kNow - 1h)},
        {"reason", nullptr},
        {"stop_when", JSONValue::object({{"until", isoString(*request.until)},
                                         {"seconds_left", 7200},
                                         {"while_app", nullptr},
                                         {"while_pid", nullptr},
                                         {"until_downloads_done", false},
                                         {"while_agents", false},
                                         {"indefinite", false}})},
        {"then", "none"},
        {"keep_display_on", false},
        {"stop_below_battery", 10},
        {"held", !c.refused},
        {"hold_refused", c.refused ? JSONValue(*c.refused) : JSONValue(nullptr)},
        {"lid_held", c.lidHeld},
    });
    // "held" is the exact opposite of a refusal, so a session can be active and not held at the
    // same time. That is the last row, where orvent_active stays true while hold_refused gives the
    // reason.
    EXPECT_EQ(member(result, "session"), c.active ? session : JSONValue(nullptr));
  }
}

TEST(VelkBatteryStatusTest, DataKeysWithAndWithoutABattery) {
  ScratchFolder tree;
  // A folder that does not exist stands for a machine without power supplies. It counts as plugged
  // in at 0 percent, and figures that cannot be known are null and not left out.
  const platform::SysfsPowerSources desktop((tree.path() / "none").string());
  const ActionResult none = VelkActions::batteryStatus(desktop);
  EXPECT_EQ(none.text, BatteryReader::current(desktop).summary());
  EXPECT_EQ(*none.data, JSONValue::object({{"has_battery", false},
                                           {"percent", 0},
                                           {"charging", false},
                                           {"plugged_in", true},
                                           {"minutes_remaining", nullptr},
                                           {"cycle_count", nullptr},
                                           {"health_percent", nullptr}}));

  test_support::PowerSupplyTree supplies;
  // Sysfs gives energy in microwatt-hours and power in microwatts. 40000000 of 50000000 is the 80
  // percent in "capacity", 40000000 at 13000000 lasts about 3.1 hours, and 50000000 of the
  // designed 57000000 is about 88 percent health.
  supplies.setLaptop({{"capacity", "80"},
                      {"status", "Discharging"},
                      {"energy_now", "40000000"},
                      {"energy_full", "50000000"},
                      {"energy_full_design", "57000000"},
                      {"power_now", "13000000"},
                      {"voltage_min_design", "11400000"},
                      {"cycle_count", "123"}},
                     false);
  const platform::SysfsPowerSources laptop(supplies.root().string());
  const BatterySnapshot snapshot = BatteryReader::current(laptop);
  const ActionResult reading = VelkActions::batteryStatus(laptop);
  EXPECT_EQ(reading.text, snapshot.summary());
  // Minutes and health are compared with the snapshot and not with literals, so this checks that
  // they are passed on, not how they are rounded. Both optionals are dereferenced, so the supply
  // above must keep the figures they need.
  EXPECT_EQ(*reading.data, JSONValue::object({{"has_battery", true},
                                              {"percent", 80},
                                              {"charging", false},
                                              {"plugged_in", false},
                                              {"minutes_remaining", snapshot.minutesRemaining->count()},
                                              {"cycle_count", 123},
                                              {"health_percent", *snapshot.healthPercent()}}));
  EXPECT_EQ(reading.data->jsonLine().find('.'), std::string::npos);  // whole numbers only
}

TEST(VelkBatteryStatusTest, AFailedReadingIsToldInTheEnginesWords) {
  struct Row {
    std::string label;
    std::function<void()> fail;
    std::string message;
  };
  // The two rows are treated differently. The file-system error is reworded, which drops its path
  // and the text "cannot read", while an ActionError already holds words meant for the reader and
  // passes through unchanged.
  const Row rows[] = {
      {.label = "a file-system error",
       .fail =
           [] {
             throw fs::filesystem_error("cannot read", "/sys/class/power_supply/BAT0/capacity",
                                        std::make_error_code(std::errc::io_error));
           },
       .message = "Solvane could not run battery_status: the disk reported an input/output error."},
      {.label = "an error of our own",
       .fail = [] { throw ActionError("The battery is being replaced."); },
       .message = "The battery is being replaced."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    test_support::FakePowerSources sources;
    sources.failure = row.fail;
    // The sources are declared before the registry and so outlive it. The mailbox path need not
    // exist, since battery_status is answered locally.
    const ActionRegistry registry(VelkActions::all(VelkClient(Mailbox{"/nonexistent"}, 0ms), sources));
    try {
      registry.run("battery_status", {});
      ADD_FAILURE() << "no error";
    } catch (const ActionError& error) {
      EXPECT_EQ(error.message(), row.message);
    }
  }
}

TEST_F(VelkActionsMailboxTest, ACommandThroughTheClientHoldsPowerThatAwakeStatusLists) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  // Both addresses must point at the private bus before the power holds are made, or they could
  // reach the machine's real logind. The session address here also covers the dead one set by the
  // fixture.
  ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
  test_support::DBusMock logind(bus, "logind", "org.freedesktop.login1");

  std::unique_ptr<platform::PowerHolds> holds = platform::makeLinuxPowerHolds();
  test_support::FakeObservations quiet;
  {
    // Held so that the client finds an app and starts none. The block ends the engine and this
    // claim before the holds and the bus they use are destroyed.
    const std::optional<platform::FileLock> claim = mailbox().claimForApp();
    AwakeEngine engine(mailbox(), quiet.observations(),
                       std::make_unique<test_support::RecordingPowerExecutor>(), *holds);
    std::atomic<bool> stop{false};
    // The engine has to tick on another thread because the run call below blocks until a reply
    // arrives, for up to 10 seconds.
    std::thread loop([&] {
      while (!stop) {
        engine.tick(currentDate());
        std::this_thread::sleep_for(20ms);
      }
    });
    const ActionRegistry registry(VelkActions::all(VelkClient(mailbox(), 10s)));
    const ActionResult started = registry.run("keep_awake", {{"reason", "nightly build"}});
    // Ticking ends before the status is read, so nothing changes underneath it. The engine object
    // itself lives until the end of the block, and the session it saved and the hold it took are
    // still there to be listed.
    stop = true;
    loop.join();
    EXPECT_EQ(started.text, "Keeping the computer awake indefinitely \u2014 nightly build.");

    const ActionResult status = registry.run("awake_status", {});
    EXPECT_EQ(member(status, "orvent_active"), JSONValue(true));
    // If the key were missing, member() would return a string, which has no array value. The empty
    // array then fails the size check below with a clear message and does not throw here.
    const JSONValue::Array blocking =
        member(status, "blocking_sleep").arrayValue().value_or(JSONValue::Array{});
    // Exactly one, since the private bus has only the mocked logind and so none of the machine's
    // own inhibitors. The name given to logind joins the reason with a plain hyphen, unlike the
    // dash in the reply.
    ASSERT_EQ(blocking.size(), 1u);
    EXPECT_EQ(blocking[0]["name"], JSONValue("Solvane: keep awake indefinitely - nightly build"));
    EXPECT_THAT(status.text, HasSubstr("Solvane: keep awake indefinitely - nightly build"));
  }
}

}  // namespace
}  // namespace solvane
