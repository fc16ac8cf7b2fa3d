/*
 * Pins the words and derived numbers of a battery snapshot, using values built by hand so that no
 * power source is involved. State, remaining time and health are tested separately first, then the
 * summary that joins them into sentences. The last test covers equality, on which comparisons of
 * whole snapshots depend.
 */
#include "battery/battery_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

using namespace std::chrono_literals;

TEST(BatterySnapshotTest, StateText) {
  struct Case {
    BatterySnapshot snapshot;
    std::string text;
  };
  // The cases fix the order of the decisions. A missing battery comes before everything else, and
  // full beats charging even at 80%. Charging needs no plugged-in flag. A battery that is plugged
  // in but not charging counts as full from 99%, while 98% reads as not charging.
  const std::vector<Case> cases{
      {BatterySnapshot{.isPluggedIn = true}, "No battery (desktop computer)"},
      {BatterySnapshot{
           .hasBattery = true, .percent = 80, .isCharging = true, .isPluggedIn = true, .isFull = true},
       "Fully charged"},
      {BatterySnapshot{.hasBattery = true, .percent = 80, .isCharging = true}, "Charging"},
      {BatterySnapshot{.hasBattery = true, .percent = 80}, "On battery"},
      {BatterySnapshot{.hasBattery = true, .percent = 80, .isCharging = true, .isPluggedIn = true},
       "Charging"},
      {BatterySnapshot{.hasBattery = true, .percent = 99, .isPluggedIn = true}, "Fully charged"},
      {BatterySnapshot{.hasBattery = true, .percent = 98, .isPluggedIn = true}, "Plugged in, not charging"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.snapshot.stateText(), c.text);
}

TEST(BatterySnapshotTest, RemainingText) {
  struct Case {
    std::optional<std::chrono::minutes> minutes;
    bool charging;
    std::optional<std::string> text;
  };
  // Times from 1 minute up to 2879 give a text; 2880 minutes, a full 48 hours, and anything below
  // 1 give none. Minutes are padded to two digits only after an hour part: 125 is 2h 05m, but 1 is
  // 1m.
  const std::vector<Case> cases{
      {45min, false, "45m left"},     {125min, true, "2h 05m until full"},
      {60min, false, "1h 00m left"},  {59min, true, "59m until full"},
      {1min, false, "1m left"},       {2879min, false, "47h 59m left"},
      {2880min, false, std::nullopt}, {0min, false, std::nullopt},
      {-1min, false, std::nullopt},   {std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both flags follow `charging`, because the ending depends on the direction: "left" while
    // draining, "until full" while charging.
    BatterySnapshot snapshot{.hasBattery = true,
                             .percent = 50,
                             .isCharging = c.charging,
                             .isPluggedIn = c.charging,
                             .minutesRemaining = c.minutes};
    // An absent time is printed as -999 on failure, a value no case uses, so it cannot be mistaken
    // for the -1 case.
    EXPECT_EQ(snapshot.remainingText(), c.text) << c.minutes.value_or(-999min).count();
  }
}

TEST(BatterySnapshotTest, HealthPercent) {
  struct Case {
    std::optional<int64_t> design, full, health;
  };
  // Health is full / design in percent, rounded and capped at 100: 4600 of 5000 is 92, and 5200 of
  // 5000 stays at 100. Zero or absent on either side gives no value. The last case would overflow
  // if INT64_MAX were multiplied by 100 as an integer.
  const std::vector<Case> cases{
      {5000, 4600, 92},
      {5000, 5200, 100},
      {5000, 4625, 93},  // 92.5 rounds up
      {0, 4600, std::nullopt},
      {5000, 0, std::nullopt},
      {std::nullopt, 4600, std::nullopt},
      {5000, std::nullopt, std::nullopt},
      {1, INT64_MAX, 100},
  };
  for (const Case& c : cases) {
    BatterySnapshot snapshot{
        .hasBattery = true, .percent = 50, .designCapacity = c.design, .fullChargeCapacity = c.full};
    EXPECT_EQ(snapshot.healthPercent(), c.health);
  }
}

TEST(BatterySnapshotTest, Summary) {
  struct Case {
    BatterySnapshot snapshot;
    std::string text;
  };
  // Parts without a value vanish together with their punctuation. In the last case 3000 minutes is
  // beyond the range of the remaining time, and a full capacity without a design capacity gives no
  // health, so only the cycles follow the state. Temperatures are rounded to whole degrees: 31.4
  // shows as 31 and 29.6 as 30.
  const std::vector<Case> cases{
      {BatterySnapshot{.hasBattery = true,
                       .percent = 80,
                       .minutesRemaining = 185min,
                       .cycleCount = 123,
                       .designCapacity = 5000,
                       .fullChargeCapacity = 4600,
                       .temperatureC = 31.4},
       "Battery 80% \u2014 On battery, 3h 05m left. Health 92% (4600/5000 mAh), 123 cycles, 31\u00b0C."},
      {BatterySnapshot{.isPluggedIn = true}, "No battery (desktop computer)."},
      {BatterySnapshot{.hasBattery = true,
                       .percent = 55,
                       .isCharging = true,
                       .isPluggedIn = true,
                       .minutesRemaining = 45min},
       "Battery 55% \u2014 Charging, 45m until full."},
      {BatterySnapshot{.hasBattery = true, .percent = 70, .cycleCount = 812},
       "Battery 70% \u2014 On battery. 812 cycles."},
      {BatterySnapshot{.hasBattery = true, .percent = 70, .temperatureC = 29.6},
       "Battery 70% \u2014 On battery. 30\u00b0C."},
      {BatterySnapshot{.hasBattery = true,
                       .percent = 100,
                       .isPluggedIn = true,
                       .minutesRemaining = 3000min,
                       .cycleCount = 4,
                       .fullChargeCapacity = 4800},
       "Battery 100% \u2014 Fully charged. 4 cycles."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.snapshot.summary(), c.text);
}

TEST(BatterySnapshotTest, EqualityComparesEveryField) {
  // The base value for three comparisons: an equal copy, one with another temperature, and one
  // with a time added. 20.5 and 20.25 are exact in binary, so rounding cannot blur the difference.
  BatterySnapshot a{.hasBattery = true,
                    .percent = 50,
                    .cycleCount = 1,
                    .designCapacity = 2,
                    .fullChargeCapacity = 3,
                    .temperatureC = 20.5};
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(a, (BatterySnapshot{.hasBattery = true,
                                .percent = 50,
                                .cycleCount = 1,
                                .designCapacity = 2,
                                .fullChargeCapacity = 3,
                                .temperatureC = 20.5}));
  EXPECT_NE(a, (BatterySnapshot{.hasBattery = true,
                                .percent = 50,
                                .cycleCount = 1,
                                .designCapacity = 2,
                                .fullChargeCapacity = 3,
                                .temperatureC = 20.25}));
  // A time of 0 differs from no time at all, although remainingText() gives nothing for either.
  EXPECT_NE(a, (BatterySnapshot{.hasBattery = true,
                                .percent = 50,
                                .minutesRemaining = 0min,
                                .cycleCount = 1,
                                .designCapacity = 2,
                                .fullChargeCapacity = 3,
                                .temperatureC = 20.5}));
}

}  // namespace
}  // namespace solvane
