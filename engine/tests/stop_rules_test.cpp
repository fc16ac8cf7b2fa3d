#include "engine/stop_rules.h"

#include <gtest/gtest.h>

#include "engine/testing/fake_observations.h"

namespace solvane {
namespace {

using std::chrono::seconds;

const Date kStart = dateFromSeconds(1750280400);

Date at(int secs) { return kStart + seconds(secs); }

using test_support::FakeObservations;

// The plain request with some fields changed.
template <typename Change>
KeepAwakeRequest requestWith(Change change) {
  KeepAwakeRequest request;
  change(request);
  return request;
}

AwakeSession sessionFor(KeepAwakeRequest request) { return AwakeSession("ID", kStart, std::move(request)); }

TEST(StopRulesTest, BatteryFloor) {
  struct Case {
    std::optional<int64_t> minBattery;
    std::optional<BatteryReading> reading;
    std::optional<StopReason> expected;
    int batteryCalls;
  } cases[] = {
      {10, BatteryReading{10, true}, StopReason::lowBattery(10), 1},
      {10, BatteryReading{11, true}, std::nullopt, 1},
      {10, BatteryReading{5, false}, std::nullopt, 1},
      {10, std::nullopt, std::nullopt, 1},
      {std::nullopt, BatteryReading{1, true}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    FakeObservations system;
    system.battery = c.reading;
    AwakeSession session = sessionFor(requestWith([&](KeepAwakeRequest& r) { r.minBattery = c.minBattery; }));
    const AwakeSession before = session;
    EXPECT_EQ(StopRules::check(session, kStart, system.observations()), c.expected);
    EXPECT_EQ(system.batteryCalls, c.batteryCalls);
    EXPECT_EQ(session, before);
  }
}

TEST(StopRulesTest, FirstRuleWinsAndLaterObservationsAreNotMade) {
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
    int appCalls, processCalls, agentsCalls, downloadsCalls;
  } cases[] = {
      {"until equal to now", requestWith([](KeepAwakeRequest& r) { r.until = at(0); }), full, true, true,
       false, StopReason::timeUp(), 0, 0, 0, 0},
      {"until a second ahead", requestWith([](KeepAwakeRequest& r) { r.until = at(1); }), full, true, true,
       false, std::nullopt, 0, 0, 0, 0},
      {"battery before time",
       requestWith([](KeepAwakeRequest& r) { r.until = at(-60); }),
       {9, true},
       true,
       true,
       false,
       StopReason::lowBattery(9),
       0,
       0,
       0,
       0},
      {"time before app", requestWith([&](KeepAwakeRequest& r) {
         r = everything;
         r.until = at(-1);
       }),
       full, false, false, false, StopReason::timeUp(), 0, 0, 0, 0},
      {"app before process", everything, full, false, false, false, StopReason::appQuit("Safari"), 1, 0, 0,
       0},
      {"process before agents", everything, full, true, false, false, StopReason::processExited(7), 1, 1, 0,
       0},
      {"all observed once", everything, full, true, true, true, std::nullopt, 1, 1, 1, 1},
      {"agents false is no condition", requestWith([](KeepAwakeRequest& r) { r.whileAgents = false; }), full,
       true, true, false, std::nullopt, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    FakeObservations system;
    system.battery = c.reading;
    system.appRunning = c.appRunning;
    system.processAlive = c.processAlive;
    system.agentsWorking = c.agentsWorking;
    AwakeSession session = sessionFor(c.request);
    const AwakeSession before = session;
    auto reason = StopRules::check(session, at(0), system.observations());
    EXPECT_EQ(reason, c.expected) << c.name;
    EXPECT_EQ(system.batteryCalls, 1) << c.name;
    EXPECT_EQ(system.appCalls, c.appCalls) << c.name;
    EXPECT_EQ(system.processCalls, c.processCalls) << c.name;
    EXPECT_EQ(system.agentsCalls, c.agentsCalls) << c.name;
    EXPECT_EQ(system.downloadsCalls, c.downloadsCalls) << c.name;
    if (reason) {
      EXPECT_EQ(session, before) << c.name << ": a firing rule touched the quiet clocks";
    }
  }
}

// One check per step on the same session; the quiet clocks carry from step to step.
struct Step {
  int at;
  bool agentsWorking;
  bool downloadsBusy;
  std::optional<StopReason> expected;
  std::optional<int> agentsQuietSince;
  std::optional<int> downloadsQuietSince;
};

void runTimeline(const char* name, KeepAwakeRequest request, std::initializer_list<Step> steps) {
  AwakeSession session = sessionFor(std::move(request));
  FakeObservations system;
  for (const Step& step : steps) {
    system.agentsWorking = step.agentsWorking;
    system.downloadsBusy = step.downloadsBusy;
    EXPECT_EQ(StopRules::check(session, at(step.at), system.observations()), step.expected)
        << name << " at " << step.at;
    EXPECT_EQ(session.agentsQuietSince,
              step.agentsQuietSince ? std::optional<Date>(at(*step.agentsQuietSince)) : std::nullopt)
        << name << " at " << step.at;
    EXPECT_EQ(session.downloadsQuietSince,
              step.downloadsQuietSince ? std::optional<Date>(at(*step.downloadsQuietSince)) : std::nullopt)
        << name << " at " << step.at;
  }
}

TEST(StopRulesTest, AgentsQuietClock) {
  runTimeline("idle throughout", requestWith([](KeepAwakeRequest& r) { r.whileAgents = true; }),
              {{0, false, false, std::nullopt, 0, {}},
               {175, false, false, std::nullopt, 0, {}},
               {180, false, false, StopReason::agentsDone(), 0, {}}});
  runTimeline("work resets the clock", requestWith([](KeepAwakeRequest& r) { r.whileAgents = true; }),
              {{0, false, false, std::nullopt, 0, {}},
               {100, true, false, std::nullopt, {}, {}},
               {105, false, false, std::nullopt, 105, {}},
               {280, false, false, std::nullopt, 105, {}},
               {285, false, false, StopReason::agentsDone(), 105, {}}});
}

TEST(StopRulesTest, DownloadsQuietClock) {
  AwakeSession session = sessionFor(requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }));
  FakeObservations system;
  system.downloadsBusy = true;
  EXPECT_EQ(StopRules::check(session, at(0), system.observations()), std::nullopt);
  EXPECT_TRUE(session.sawDownloadActivity);

  runTimeline("busy then quiet", requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }),
              {{0, false, true, std::nullopt, {}, {}},
               {5, false, false, std::nullopt, {}, 5},
               {60, false, false, std::nullopt, {}, 5},
               {65, false, false, StopReason::downloadsDone(), {}, 5}});
  runTimeline(
      "never busy", requestWith([](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }),
      {{0, false, false, std::nullopt, {}, 0}, {60, false, false, StopReason::downloadsDone(), {}, 0}});
  runTimeline("agents working, downloads quiet", requestWith([](KeepAwakeRequest& r) {
                r.untilDownloadsDone = true;
                r.whileAgents = true;
              }),
              {{0, true, false, std::nullopt, {}, 0}, {60, true, false, StopReason::downloadsDone(), {}, 0}});
}

TEST(StopRulesTest, NoConditionsNeverStopAndChangeNothing) {
  AwakeSession session = sessionFor(requestWith([](KeepAwakeRequest& r) { r.minBattery.reset(); }));
  const AwakeSession before = session;
  FakeObservations system;
  for (int t : {0, 60, 100000})
    EXPECT_EQ(StopRules::check(session, at(t), system.observations()), std::nullopt);
  EXPECT_EQ(session, before);
  EXPECT_EQ(system.batteryCalls + system.appCalls + system.processCalls + system.agentsCalls +
                system.downloadsCalls,
            0);
}

}  // namespace
}  // namespace solvane
