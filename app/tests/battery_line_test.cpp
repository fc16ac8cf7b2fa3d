#include "app/battery_line.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(BatteryLineTest, SummarisesAReadingInBothLanguages) {
  struct Case {
    BatterySnapshot snapshot;
    std::optional<std::string> english;
    std::optional<std::string> vietnamese;
  };
  const Case cases[] = {
      {BatterySnapshot(false, 0, false, false, false), std::nullopt, std::nullopt},
      {BatterySnapshot(true, 57, false, false, false, 125), "Battery 57% — On battery · 2h 05m left",
       "Pin 57% — Đang dùng pin · 2h 05m còn lại"},
      {BatterySnapshot(true, 40, true, true, false, 45), "Battery 40% — Charging · 45m until full",
       "Pin 40% — Đang sạc · 45m tới khi đầy"},
      {BatterySnapshot(true, 99, false, true, false), "Battery 99% — Fully charged", "Pin 99% — Đã sạc đầy"},
      {BatterySnapshot(true, 80, false, true, false), "Battery 80% — Plugged in, not charging",
       "Pin 80% — Cắm sạc, không sạc"},
      {BatterySnapshot(true, 100, false, true, true), "Battery 100% — Fully charged", "Pin 100% — Đã sạc đầy"},
      // A charging battery that is not on external power still reads as charging.
      {BatterySnapshot(true, 30, true, false, false), "Battery 30% — Charging", "Pin 30% — Đang sạc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batteryLine(c.snapshot, AppLanguage(false)), c.english);
    EXPECT_EQ(batteryLine(c.snapshot, AppLanguage(true)), c.vietnamese);
  }
  EXPECT_EQ(batteryStateText(BatterySnapshot(false, 0, false, false, false), AppLanguage(true)),
            "Không có pin (máy bàn)");
}

}  // namespace
}  // namespace solvane
