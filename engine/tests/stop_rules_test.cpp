/*
 * Tests the check that decides whether an awake session has to end, and for what reason. A request
 * is wrapped in a session, FakeObservations supplies the state of the system and counts how often
 * each thing was asked, and StopRules::check is called with an explicit time. The session is
 * passed in and changed in place: its quiet clocks carry over between checks, which is why the
 * timeline tests reuse one session while the table tests make a new one per row. The call counts
 * matter as much as the result, since they show that a rule that fires spares the observations
 * after it.
 */
#include "engine/stop_rules.h"

#include <gtest/gtest.h>

#include "engine/testing/fake_observations.h"

namespace solvane {
namespace {

using std::chrono::seconds;

// A fixed start, so no result depends on when the tests run.
const Date kStart = dateFromSeconds(1750280400);

// Seconds from the session's start; a negative value lies before it.
Date at(int secs) { return kStart + seconds(secs); }

using test_support::FakeObservations;

// The plain request with some fields changed.
template <typename Change>
KeepAwakeRequest requestWith(Change change) {
  KeepAwakeRequest request;
  change(request);
  return request;
}

// The start time is the same for all sessions here, so the numbers given to at() can be read as
// the session's age.
AwakeSession sessionFor(KeepAwakeRequest request) { return AwakeSession("ID", kStart, std::move(request)); }

// The floor is inclusive: with a floor of 10, a reading of 10 on battery stops the session and 11
// does not. A plugged-in machine goes on even at 5, and so does one with no reading at all.
TEST(StopRulesTest, BatteryFloor) {
  struct Case {
    std::optional<int64_t> minBattery;
    std::optional<BatteryReading> reading;
    std::optional<StopReason> expected;
    // Without a floor the battery is not even read, so the last row expects 0 calls.
    int batteryCalls;
  } cases[] = {
      {.minBattery = 10,
       .reading = BatteryReading{10, true},
       .expected = StopReason::lowBattery(10),
       .batteryCalls = 1},
      {.minBattery = 10, .reading = BatteryReading{11, true}, .expected = std::nullopt, .batteryCalls = 1},
      {.minBattery = 10, .reading = BatteryReading{5, false}, .expected = std::nullopt, .batteryCalls = 1},
      {.minBattery = 10, .reading = std::nullopt, .expected = std::nullopt, .batteryCalls = 1},
      {.minBattery = std::nullopt,
       .reading = BatteryReading{1, true},
       .expected = std::nullopt,
       .batteryCalls = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "floor " << ::testing::PrintToString(c.minBattery) << ", reading "
                 << (c.reading ? std::to_string(c.reading->percent) +
                                     (c.reading->onBattery ? "% on battery" : "% plugged in")
                               : "none"));
    FakeObservations system;
    system.battery = c.reading;
    AwakeSession session = sessionFor(requestWith([&](KeepAwakeRequest& r) { r.minBattery = c.minBattery; }));
    // The battery rule keeps no state, so the session must equal this copy afterwards whether or
    // not the rule fires.
    const AwakeSession before = session;
    EXPECT_EQ(StopRules::check(session, kStart, system.observations()), c.expected);
    EXPECT_EQ(system.batteryCalls, c.batteryCalls);
    EXPECT_EQ(session, before);
  }
}

// The rows fix the order: battery, time, app, process, and after those agents and downloads. Where
// several conditions are met at once, the reason of the earliest rule is returned and the call
// counts of the later ones stay 0.
TEST(StopRulesTest, FirstRuleWinsAndLaterObservationsAreNotMade) {
  // Leaves until unset, so rows that use it unchanged get past the time rule and reach the app
  // rule.
  const KeepAwakeRequest everything = requestWith([](KeepAwakeRequest& r) {
    r.whileApp = "Safari";
    r.whilePID = 7;
    r.untilDownloadsDone = true;
    r.whileAgents = true;
  });
  const BatteryReading full{90, true};
  struct Case {
    const char* name;
    KeepAwakeRequest request;
    BatteryReading reading;
    bool appRunning, processAlive, agentsWorking;
    std::optional<StopReason> expected;
    // Expected number of questions put to the system. A condition missing from the request costs
    // no call, which is why the rows with only until have 0 throughout.
    int appCalls, processCalls, agentsCalls, downloadsCalls;
  } cases[] = {
      {.name = "until equal to now",
       .request = requestWith([](KeepAwakeRequest& r) { r.until = at(0); }),
       .reading = full,
       .appRunning = true,
       .processAlive = true,
       .agentsWorking = false,
       .expected = StopReason::timeUp(),
       .appCalls = 0,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "until a second ahead",
       .request = requestWith([](KeepAwakeRequest& r) { r.until = at(1); }),
       .reading = full,
       .appRunning = true,
       .processAlive = true,
       .agentsWorking = false,
       .expected = std::nullopt,
       .appCalls = 0,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "battery before time",
       .request = requestWith([](KeepAwakeRequest& r) { r.until = at(-60); }),
       .reading = {9, true},
       .appRunning = true,
       .processAlive = true,
       .agentsWorking = false,
       .expected = StopReason::lowBattery(9),
       .appCalls = 0,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "time before app",
       .request = requestWith([&](KeepAwakeRequest& r) {
         // The whole request is replaced here, so until has to be set after this line or it would
         // be lost.
         r = everything;
         r.until = at(-1);
       }),
       .reading = full,
       .appRunning = false,
       .processAlive = false,
       .agentsWorking = false,
       .expected = StopReason::timeUp(),
       .appCalls = 0,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "app before process",
       .request = everything,
       .reading = full,
       .appRunning = false,
       .processAlive = false,
       .agentsWorking = false,
       .expected = StopReason::appQuit("Safari"),
       .appCalls = 1,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "process before agents",
       .request = everything,
       .reading = full,
       .appRunning = true,
       .processAlive = false,
       .agentsWorking = false,
       .expected = StopReason::processExited(7),
       .appCalls = 1,
       .processCalls = 1,
       .agentsCalls = 0,
       .downloadsCalls = 0},
      {.name = "all observed once",
       .request = everything,
       .reading = full,
       .appRunning = true,
       .processAlive = true,
       .agentsWorking = true,
       .expected = std::nullopt,
       .appCalls = 1,
       .processCalls = 1,
       .agentsCalls = 1,
       .downloadsCalls = 1},
      {.name = "agents false is no condition",
       .request = requestWith([](KeepAwakeRequest& r) { r.whileAgents = false; }),
       .reading = full,
       .appRunning = true,
       .processAlive = true,
       .agentsWorking = false,
       .expected = std::nullopt,
       .appCalls = 0,
       .processCalls = 0,
       .agentsCalls = 0,
       .downloadsCalls = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeObservations system;
    system.battery = c.reading;
    system.appRunning = c.appRunning;
    system.processAlive = c.processAlive;
    system.agentsWorking = c.agentsWorking;
    AwakeSession session = sessionFor(c.request);
    // Compared only if a rule fires. A check that goes on may start a quiet clock and so change
    // the session.
    const AwakeSession before = session;
    auto reason = StopRules::check(session, at(0), system.observations());
    EXPECT_EQ(reason, c.expected);
    // None of these requests sets a floor, yet the battery is read once in each row and 9% on
    // battery stops the session: a default request already carries a floor.
    EXPECT_EQ(system.batteryCalls, 1);
    EXPECT_EQ(system.appCalls, c.appCalls);
    EXPECT_EQ(system.processCalls, c.processCalls);
    EXPECT_EQ(system.agentsCalls, c.agentsCalls);
    EXPECT_EQ(system.downloadsCalls, c.downloadsCalls);
    if (reason) {
      EXPECT_EQ(session, before) << c.name << ": a firing rule touched the quiet clocks";
    }
  }
}

// A session that follows a process follows that process, not its number: the recorded start time
// must still match. Without a recorded time (a state file from before) or a readable one now, the pid
// alone decides.
TEST(StopRulesTest, ProcessIsKnownByItsStartTime) {
  // A vanished process and a reused pid both end the session with processExited. The start time is
  // asked for only when it can decide something, so a dead process or a session with nothing
  // recorded costs 0 calls.
  struct Case {
    const char* name;
    bool alive;
    std::optional<int64_t> recorded;
    std::optional<int64_t> now;
    bool ends;
    int startTimeCalls;
  } cases[] = {
      {.name = "same process",
       .alive = true,
       .recorded = 500,
       .now = 500,
       .ends = false,
       .startTimeCalls = 1},
      {.name = "pid given out again",
       .alive = true,
       .recorded = 500,
       .now = 900,
       .ends = true,
       .startTimeCalls = 1},
      {.name = "gone",
       .alive = false,
       .recorded = 500,
       .now = std::nullopt,
       .ends = true,
       .startTimeCalls = 0},
      {.name = "start unreadable now",
       .alive = true,
       .recorded = 500,
       .now = std::nullopt,
       .ends = false,
       .startTimeCalls = 1},
      {.name = "nothing recorded",
       .alive = true,
       .recorded = std::nullopt,
       .now = 900,
       .ends = false,
       .startTimeCalls = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeObservations system;
    system.processAlive = c.alive;
    system.processStartTime = c.now;
    AwakeSession session = sessionFor(requestWith([](KeepAwakeRequest& r) { r.whilePID = 4242; }));
    // The start time belongs to the session and not to the request, so it is set after the session
    // is built.
    session.whilePIDStartTime = c.recorded;
    EXPECT_EQ(StopRules::check(session, at(0), system.observations()),
              c.ends ? std::optional(StopReason::processExited(4242)) : std::nullopt);
    EXPECT_EQ(system.startTimeCalls, c.startTimeCalls);
  }
}

// One check per step on the same session; the quiet clocks carry from step to step.
struct Step {
  // Seconds from the session's start at which the check is made.
  int at;
  bool agentsWorking = false;
  bool downloadsBusy = false;
  std::optional<StopReason> expected;  // none: the session goes on
  // The clocks as they must stand after the check, again in seconds from the start. None means
  // that the clock is not running.
  std::optional<int> agentsQuietSince;
  std::optional<int> downloadsQuietSince;
};

// Runs the steps in order on a single session, so a step's result depends on those before it. Only
// the observations are replaced between steps.
void runTimeline(const char* name, KeepAwakeRequest request, std::initializer_list<Step> steps) {
  AwakeSession session = sessionFor(std::move(request));
  FakeObservations system;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << name << " at " << step.at);
    system.agentsWorking = step.agentsWorking;
    system.downloadsBusy = step.downloadsBusy;
    EXPECT_EQ(StopRules::check(session, at(step.at), system.observations()), step.expected);
    // The clock is compared at a step that stops the session too: firing leaves it at its old
    // value.
    EXPECT_EQ(session.agentsQuietSince,
              step.agentsQuietSince ? std::optional<Date>(at(*step.agentsQuietSince)) : std::nullopt);
    EXPECT_EQ(session.downloadsQuietSince,
              step.downloadsQuietSince ? std::optional<Date>(at(*step.downloadsQuietSince)) : std::nullopt);
  }
}

// Agents must have been quiet for 180 seconds, limit included: 175 goes on and 180 stops. Work
// seen at 100 clears the clock, the next quiet check at 105 starts it afresh, and 285 - 105 = 180
// ends the session.
TEST(StopRulesTest, AgentsQuietClock) {
  runTimeline("idle throughout", requestWith([](KeepAwakeRequest& r) { r.whileAgents = true; }),
              {{.at = 0, .agentsQuietSince = 0},
               {.at = 175, .agentsQuietSince = 0},
               {.at = 180, .expected = StopReason::agentsDone(), .agentsQuietSince = 0}});
  runTimeline("work resets the clock", requestWith([](KeepAwakeRequest& r) { r.whileAgents = true; }),
              {{.at = 0, .agentsQuietSince = 0},
               {.at = 100, .agentsWorking = true},
               {.at = 105, .agentsQuietSince = 105},
               {.at = 280, .agentsQuietSince = 105},
               {.at = 285, .expected = StopReason::agentsDone(), .agentsQuietSince = 105}});
}

// Downloads have a shorter limit of 60 seconds, again inclusive: quiet since 5, the session goes
// on at 60 and stops at 65. A quiet clock starts at the check that first finds things quiet, not
// at the last busy one.
TEST(StopRulesTest, DownloadsQuietClock) {
  AwakeSession session = sessionFor(requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }));
  FakeObservations system;
  system.downloadsBusy = true;
  EXPECT_EQ(StopRules::check(session, at(0), system.observations()), std::nullopt);
  // Checked on a session of its own because runTimeline compares only the two clocks.
  EXPECT_TRUE(session.sawDownloadActivity);

  runTimeline("busy then quiet", requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }),
              {{.at = 0, .downloadsBusy = true},
               {.at = 5, .downloadsQuietSince = 5},
               {.at = 60, .downloadsQuietSince = 5},
               {.at = 65, .expected = StopReason::downloadsDone(), .downloadsQuietSince = 5}});
  // Downloads that were never seen busy do not hold the session open: the clock starts at the
  // first check and ends it 60 seconds later.
  runTimeline("never busy", requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }),
              {{.at = 0, .downloadsQuietSince = 0},
               {.at = 60, .expected = StopReason::downloadsDone(), .downloadsQuietSince = 0}});
  // One fulfilled condition is enough. Agents are still working at 60, so their clock is not
  // running, but the quiet downloads end the session.
  runTimeline(
      "agents working, downloads quiet", requestWith([](KeepAwakeRequest& r) {
        r.untilDownloadsDone = true;
        r.whileAgents = true;
      }),
      {{.at = 0, .agentsWorking = true, .downloadsQuietSince = 0},
       {.at = 60, .agentsWorking = true, .expected = StopReason::downloadsDone(), .downloadsQuietSince = 0}});
}

TEST(StopRulesTest, NoConditionsNeverStopAndChangeNothing) {
  // The default floor has to be removed, or the battery would still be read and could stop the
  // session.
  AwakeSession session = sessionFor(requestWith([](KeepAwakeRequest& r) { r.minBattery.reset(); }));
  const AwakeSession before = session;
  FakeObservations system;
  // The last step is more than a day in, far past both quiet limits, so a clock started by mistake
  // would show up.
  for (int t : {0, 60, 100000}) {
    SCOPED_TRACE(::testing::Message() << "at " << t);
    EXPECT_EQ(StopRules::check(session, at(t), system.observations()), std::nullopt);
  }
  EXPECT_EQ(session, before);
  // Counts do not go below zero, so a sum of 0 means that none of these five was asked.
  EXPECT_EQ(system.batteryCalls + system.appCalls + system.processCalls + system.agentsCalls +
                system.downloadsCalls,
            0);
}

}  // namespace
}  // namespace solvane
