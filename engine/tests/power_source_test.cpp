#include "engine/power_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/tests/test_process.h"

namespace solvane {
namespace {

using platform::PowerSupplyDescription;

TEST(PowerSourceTest, FirstInternalBatteryTruncated) {
  struct Case {
    const char* label;
    std::optional<std::vector<PowerSupplyDescription>> sources;
    std::optional<std::pair<int64_t, bool>> reading;
  } cases[] = {
      {"50 of 80 truncates to 62", {{{"InternalBattery", 50, 80, "Battery Power"}}}, {{62, true}}},
      {"max 0 gives the raw figure", {{{"InternalBattery", 37, 0, "AC Power"}}}, {{37, false}}},
      {"not clamped", {{{"InternalBattery", 120, 100, "AC Power"}}}, {{120, false}}},
      {"missing figures read as 0 of 100", {{{"InternalBattery", {}, {}, "Battery Power"}}}, {{0, true}}},
      {"the first of two batteries",
       {{{"Mains", {}, {}, "AC Power"}, {"InternalBattery", 40, 100, "AC Power"},
         {"InternalBattery", 90, 100, "AC Power"}}},
       {{40, false}}},
      {"no internal battery", {{{"Mains", {}, {}, "AC Power"}, {"Battery", 80, 100, "AC Power"}}}, {}},
      {"no power-source information", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reading = PowerSource::battery(c.sources);
    ASSERT_EQ(reading.has_value(), c.reading.has_value());
    if (reading) {
      EXPECT_EQ(reading->percent, c.reading->first);
      EXPECT_EQ(reading->onBattery, c.reading->second);
    }
  }
}

TEST(PowerSourceTest, ReadsAFixtureSysfsTree) {
  solvane::testing::ScratchFolder root;
  auto write = [&](const char* supply, const char* attribute, const char* value) {
    solvane::testing::writeFile(root.path() / supply / attribute, std::string(value) + "\n");
  };
  write("AC", "type", "Mains");
  write("AC", "online", "0");
  write("BAT0", "type", "Battery");
  write("BAT0", "charge_now", "5000000");
  write("BAT0", "charge_full", "8000000");
  write("BAT1", "type", "Battery");
  write("BAT1", "capacity", "99");
  auto reading = PowerSource::battery(root.path().string());
  ASSERT_TRUE(reading.has_value());
  EXPECT_EQ(reading->percent, 62);
  EXPECT_TRUE(reading->onBattery);
  EXPECT_FALSE(PowerSource::battery("/nonexistent/power_supply").has_value());
}

}  // namespace
}  // namespace solvane
