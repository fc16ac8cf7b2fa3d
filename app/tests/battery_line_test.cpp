/*
 * Runs a table of hand-built battery readings through batteryLine once per language and compares
 * the whole sentence, then checks batteryStateText for a machine with no battery.
 */
#include "app/battery_line.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

using namespace std::chrono_literals;

TEST(BatteryLineTest, SummarisesAReadingInBothLanguages) {
  struct Case {
    BatterySnapshot snapshot;
    // nullopt means no line at all is expected, as for a reading without a battery.
    std::optional<std::string> english;
    std::optional<std::string> vietnamese;
  };
  // 125 minutes splits into 2 h and 5 min, with the minutes padded to "2h 05m"; 45 minutes drops
  // the hour part, and a reading without minutes drops the time. Plugged in but not charging, 99%
  // reads as fully charged even without isFull, while 80% does not.
  const Case cases[] = {
      {BatterySnapshot{}, std::nullopt, std::nullopt},
      {BatterySnapshot{.hasBattery = true, .percent = 57, .minutesRemaining = 125min},
       "Battery 57% — On battery · 2h 05m left", "Pin 57% — Đang dùng pin · 2h 05m còn lại"},
      {BatterySnapshot{.hasBattery = true,
                       .percent = 40,
                       .isCharging = true,
                       .isPluggedIn = true,
                       .minutesRemaining = 45min},
       "Battery 40% — Charging · 45m until full", "Pin 40% — Đang sạc · 45m tới khi đầy"},
      {BatterySnapshot{.hasBattery = true, .percent = 99, .isPluggedIn = true}, "Battery 99% — Fully charged",
       "Pin 99% — Đã sạc đầy"},
      {BatterySnapshot{.hasBattery = true, .percent = 80, .isPluggedIn = true},
       "Battery 80% — Plugged in, not charging", "Pin 80% — Cắm sạc, không sạc"},
      {BatterySnapshot{.hasBattery = true, .percent = 100, .isPluggedIn = true, .isFull = true},
       "Battery 100% — Fully charged", "Pin 100% — Đã sạc đầy"},
      // A charging battery that is not on external power still reads as charging.
      {BatterySnapshot{.hasBattery = true, .percent = 30, .isCharging = true}, "Battery 30% — Charging",
       "Pin 30% — Đang sạc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batteryLine(c.snapshot, AppLanguage(false)), c.english);
    EXPECT_EQ(batteryLine(c.snapshot, AppLanguage(true)), c.vietnamese);
  }
  // Unlike batteryLine, the state text still has words when there is no battery.
  EXPECT_EQ(batteryStateText(BatterySnapshot{}, AppLanguage(true)), "Không có pin (máy bàn)");
}

}  // namespace
}  // namespace solvane
