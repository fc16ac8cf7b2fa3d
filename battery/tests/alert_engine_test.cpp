/*
 * Feeds battery readings to AlertEngine and checks which alerts come back and which levels stay
 * marked as fired. A table of reading sequences covers firing and re-arming, because an alert
 * depends on the readings before it as well as the current one. The other tests reach into
 * firedLow, firedHigh and rules directly to check the state kept between calls.
 */
#include "battery/alert_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace solvane {
namespace {

struct Reading {
  int64_t percent;
  bool pluggedIn;
  std::optional<BatteryAlert::Kind> expected;  // none: no alert
};

// Charging follows the plug here, so the table has no reading that is plugged in without charging.
BatterySnapshot snapshotOf(const Reading& r) {
  return BatterySnapshot{
      .hasBattery = true, .percent = r.percent, .isCharging = r.pluggedIn, .isPluggedIn = r.pluggedIn};
}

const auto low = BatteryAlert::Kind::low;
const auto high = BatteryAlert::Kind::high;
constexpr bool kPlugged = true;
constexpr bool kOnBattery = false;

struct Scenario {
  std::string name;
  AlertRules rules;
  std::vector<Reading> readings;
};

TEST(AlertEngineTest, Sequences) {
  // With a hysteresis of 2, level 20 fires at 20, stays quiet at 19 and 21, re-arms silently at 22
  // and fires again at 20. The charge limit mirrors this: 80 fires, 79 is too close to re-arm it,
  // 78 does. Changing the power source re-arms too: plugging in for low levels, unplugging for the
  // limit. A reading under several levels gives one alert, for the smallest level not below it.
  // The extreme levels matter because INT64_MAX + 2 or INT64_MIN - 2 would overflow.
  const std::vector<Scenario> scenarios{
      {"default levels walk down",
       AlertRules(),
       {{21, kOnBattery, {}},
        {20, kOnBattery, low(20)},
        {19, kOnBattery, {}},
        {10, kOnBattery, low(10)},
        {9, kOnBattery, {}}}},
      {"hovering stays quiet until level plus hysteresis",
       AlertRules({20, 10}),
       {{25, kOnBattery, {}},
        {20, kOnBattery, low(20)},
        {19, kOnBattery, {}},
        {21, kOnBattery, {}},
        {22, kOnBattery, {}},
        {20, kOnBattery, low(20)}}},
      {"first reading below every level alerts once for the smallest level not below it",
       AlertRules({20, 10}),
       {{5, kOnBattery, low(10)},
        {5, kOnBattery, {}},
        {11, kOnBattery, {}},
        {5, kPlugged, {}},
        {5, kOnBattery, low(10)}}},
      {"levels in any order with duplicates",
       AlertRules({10, 30, 10, 20}),
       {{25, kOnBattery, low(30)},
        {20, kOnBattery, low(20)},
        {15, kOnBattery, {}},
        {10, kOnBattery, low(10)}}},
      {"no charge limit never reminds",
       AlertRules({20, 10}, std::nullopt),
       {{100, kPlugged, {}}, {85, kPlugged, {}}, {15, kOnBattery, low(20)}}},
      {"charge limit fires once and re-arms two below",
       AlertRules(),
       {{79, kPlugged, {}},
        {80, kPlugged, high(80)},
        {81, kPlugged, {}},
        {80, kPlugged, {}},
        {79, kPlugged, {}},
        {80, kPlugged, {}},
        {78, kPlugged, {}},
        {80, kPlugged, high(80)}}},
      {"running on battery re-arms the charge limit",
       AlertRules(),
       {{85, kPlugged, high(80)}, {84, kOnBattery, {}}, {84, kPlugged, high(80)}}},
      {"empty low levels never warn", AlertRules({}, 80), {{50, kOnBattery, {}}, {0, kOnBattery, {}}}},
      {"plugging in re-arms a low level",
       AlertRules({20}),
       {{20, kOnBattery, low(20)}, {20, kPlugged, {}}, {20, kOnBattery, low(20)}}},
      {"extreme levels do not overflow",
       AlertRules({INT64_MAX, INT64_MIN}, INT64_MIN),
       {{50, kOnBattery, low(INT64_MAX)},
        {50, kOnBattery, {}},
        {50, kPlugged, high(INT64_MIN)},
        {50, kPlugged, {}}}},
  };
  for (const Scenario& s : scenarios) {
    // Each scenario starts with nothing fired, while its readings share one engine and must run in
    // order.
    AlertEngine engine(s.rules);
    for (size_t i = 0; i < s.readings.size(); ++i) {
      const Reading& r = s.readings[i];
      std::vector<BatteryAlert> alerts = engine.evaluate(snapshotOf(r));
      std::vector<BatteryAlert> expected;
      // The alert must carry the charge of the reading as well as the level that fired, and must
      // not be marked as a test.
      if (r.expected) expected.push_back(BatteryAlert{*r.expected, r.percent, false});
      EXPECT_EQ(alerts, expected) << s.name << ", reading " << i << " (" << r.percent << "%)";
    }
  }
}

// A single reading of 5% passes both levels, and both must be marked, or 20 could still raise a
// late alert of its own.
TEST(AlertEngineTest, FiredLevelsAreMarkedTogether) {
  AlertEngine engine(AlertRules({20, 10}));
  engine.evaluate(BatterySnapshot{.hasBattery = true, .percent = 5});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(engine.firedLow, (std::set<int64_t>{10, 20}));
}

// A snapshot without a battery has 0% and counts as plugged in. Taken as a real reading, it would
// re-arm the low level through the plug and the limit through the low charge.
TEST(AlertEngineTest, NoBatteryChangesNothing) {
  // Braces are needed: with parentheses this line would declare a function instead of an engine.
  AlertEngine engine{AlertRules()};
  engine.firedLow = {20};
  engine.firedHigh = true;
  EXPECT_TRUE(engine.evaluate(BatterySnapshot{.isPluggedIn = true}).empty());
  EXPECT_EQ(engine.firedLow, std::set<int64_t>{20});
  EXPECT_TRUE(engine.firedHigh);
}

TEST(AlertEngineTest, ReplacingRulesKeepsWhatFired) {
  AlertEngine engine(AlertRules({20}));
  EXPECT_EQ(engine.evaluate((BatterySnapshot{.hasBattery = true, .percent = 15})).size(), 1u);
  // Only the rules change; the engine and its marks stay. The charge is still 15, so the added
  // level must fire although the reading did not move.
  engine.rules = AlertRules({20, 15});
  // 20 stays marked; 15 is new and not yet fired.
  std::vector<BatteryAlert> alerts = engine.evaluate(BatterySnapshot{.hasBattery = true, .percent = 15});
  // Stops the test here if there is no alert, before alerts[0] is read.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].kind, low(15));
}

}  // namespace
}  // namespace solvane
