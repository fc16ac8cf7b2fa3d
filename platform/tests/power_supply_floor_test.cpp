#include "platform/power_supply_floor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/tests/test_process.h"

namespace solvane::platform {
namespace {

using Supply = std::map<std::string, std::string>;  // attribute -> contents

struct Case {
  const char* label;
  std::map<std::string, Supply> supplies;
  std::vector<PowerSupplyDescription> expected;
};

TEST(PowerSupplyFloorTest, DescribesFixtureTrees) {
  const Case cases[] = {
      {"capacity against 100, mains online",
       {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "57"}}}},
       {{"Mains", {}, {}, "AC Power"}, {"InternalBattery", 57, 100, "AC Power"}}},
      {"charge counters when capacity is missing, mains offline",
       {{"ADP1", {{"type", "Mains"}, {"online", "0"}}},
        {"BAT0", {{"type", "Battery"}, {"charge_now", "5000"}, {"charge_full", "8000"}}}},
       {{"Mains", {}, {}, "Battery Power"}, {"InternalBattery", 5000, 8000, "Battery Power"}}},
      {"energy counters; a USB supply online counts as external power",
       {{"BAT1", {{"type", "Battery"}, {"scope", "System"}, {"energy_now", "30"}, {"energy_full", "40"}}},
        {"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}}},
       {{"InternalBattery", 30, 40, "AC Power"}, {"USB", {}, {}, "AC Power"}}},
      {"a mouse battery is not the machine's, no charge readable",
       {{"BAT0", {{"type", "Battery"}}},
        {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "90"}}}},
       {{"InternalBattery", {}, {}, "Battery Power"}, {"Battery", {}, {}, "Battery Power"}}},
      {"an empty folder", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    solvane::testing::ScratchFolder root;
    for (const auto& [name, attributes] : c.supplies) {
      std::filesystem::create_directories(root.path() / name);
      for (const auto& [attribute, contents] : attributes) {
        std::ofstream(root.path() / name / attribute) << contents << "\n";
      }
    }
    auto descriptions = powerSupplyDescriptions(root.path().string());
    ASSERT_TRUE(descriptions.has_value());
    ASSERT_EQ(descriptions->size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ((*descriptions)[i].type, c.expected[i].type) << i;
      EXPECT_EQ((*descriptions)[i].currentCapacity, c.expected[i].currentCapacity) << i;
      EXPECT_EQ((*descriptions)[i].maxCapacity, c.expected[i].maxCapacity) << i;
      EXPECT_EQ((*descriptions)[i].powerSourceState, c.expected[i].powerSourceState) << i;
    }
  }
}

TEST(PowerSupplyFloorTest, UnreadableRootGivesNothing) {
  EXPECT_FALSE(powerSupplyDescriptions("/nonexistent/power_supply").has_value());
}

}  // namespace
}  // namespace solvane::platform
