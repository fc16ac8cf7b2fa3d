#include "battery/battery_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

TEST(BatterySnapshotTest, StateText) {
  struct Case {
    BatterySnapshot snapshot;
    std::string text;
  };
  const std::vector<Case> cases{
      {BatterySnapshot(false, 0, false, true, false), "No battery (desktop computer)"},
      {BatterySnapshot(true, 80, true, true, true), "Fully charged"},
      {BatterySnapshot(true, 80, true, false, false), "Charging"},
      {BatterySnapshot(true, 80, false, false, false), "On battery"},
      {BatterySnapshot(true, 80, true, true, false), "Charging"},
      {BatterySnapshot(true, 99, false, true, false), "Fully charged"},
      {BatterySnapshot(true, 98, false, true, false), "Plugged in, not charging"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.snapshot.stateText(), c.text);
}

TEST(BatterySnapshotTest, RemainingText) {
  struct Case {
    std::optional<int64_t> minutes;
    bool charging;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases{
      {45, false, "45m left"},     {125, true, "2h 05m until full"},
      {60, false, "1h 00m left"},  {59, true, "59m until full"},
      {1, false, "1m left"},       {2879, false, "47h 59m left"},
      {2880, false, std::nullopt}, {0, false, std::nullopt},
      {-1, false, std::nullopt},   {std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    BatterySnapshot snapshot(true, 50, c.charging, c.charging, false, c.minutes);
    EXPECT_EQ(snapshot.remainingText(), c.text) << c.minutes.value_or(-999);
  }
}

TEST(BatterySnapshotTest, HealthPercent) {
  struct Case {
    std::optional<int64_t> design, full, health;
  };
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
    BatterySnapshot snapshot(true, 50, false, false, false, std::nullopt, std::nullopt, c.design, c.full);
    EXPECT_EQ(snapshot.healthPercent(), c.health);
  }
}

TEST(BatterySnapshotTest, Summary) {
  struct Case {
    BatterySnapshot snapshot;
    std::string text;
  };
  const std::vector<Case> cases{
      {BatterySnapshot(true, 80, false, false, false, 185, 123, 5000, 4600, 31.4),
       "Battery 80% \u2014 On battery, 3h 05m left. Health 92% (4600/5000 mAh), 123 cycles, 31\u00b0C."},
      {BatterySnapshot(false, 0, false, true, false), "No battery (desktop computer)."},
      {BatterySnapshot(true, 55, true, true, false, 45), "Battery 55% \u2014 Charging, 45m until full."},
      {BatterySnapshot(true, 70, false, false, false, std::nullopt, 812),
       "Battery 70% \u2014 On battery. 812 cycles."},
      {BatterySnapshot(true, 70, false, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       29.6),
       "Battery 70% \u2014 On battery. 30\u00b0C."},
      {BatterySnapshot(true, 100, false, true, false, 3000, 4, std::nullopt, 4800),
       "Battery 100% \u2014 Fully charged. 4 cycles."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.snapshot.summary(), c.text);
}

TEST(BatterySnapshotTest, EqualityComparesEveryField) {
  BatterySnapshot a(true, 50, false, false, false, std::nullopt, 1, 2, 3, 20.5);
  EXPECT_EQ(a, BatterySnapshot(true, 50, false, false, false, std::nullopt, 1, 2, 3, 20.5));
  EXPECT_NE(a, BatterySnapshot(true, 50, false, false, false, std::nullopt, 1, 2, 3, 20.25));
  EXPECT_NE(a, BatterySnapshot(true, 50, false, false, false, 0, 1, 2, 3, 20.5));
}

}  // namespace
}  // namespace solvane
