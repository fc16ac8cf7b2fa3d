#include "platform/power_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include "platform/testing/fake_power_sources.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

class PowerSourcesTest : public ::testing::Test {
 protected:
  void add(const std::string& name, const test_support::PowerSupplyTree::Attributes& attributes) {
    tree_.add(name, attributes);
  }
  test_support::PowerSupplyTree tree_;
  const std::string root_ = tree_.root().string();
};

// The battery-floor reader takes the first description and reads the keys itself, so the exact
// dictionary matters, not only the snapshot built from it.
TEST_F(PowerSourcesTest, DescriptionsOfInternalBatteriesInNameOrder) {
  add("AC", {{"type", "Mains"}, {"online", "0"}});
  add("BAT1", {{"type", "Battery"},
               {"status", "Discharging"},
               {"energy_now", "20000000"},
               {"energy_full", "40000000"},
               {"power_now", "10000000"},
               {"scope", "System"}});
  add("BAT0", {{"type", "Battery"},
               {"status", "Charging"},
               {"capacity", "57"},
               {"charge_now", "2000000"},
               {"charge_full", "3000000"},
               {"current_now", "2000000"},
               {"charge_full_design", "3300400"},
               {"cycle_count", "9"},
               {"temp", "-15"}});
  add("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "20"}});

  SysfsPowerSources sources(root_);
  const std::vector<PropertyDictionary> expected{
      {{"Type", "InternalBattery"},
       {"Current Capacity", 57},
       {"Max Capacity", 100},
       {"Is Charging", true},
       {"Is Charged", false},
       {"Power Source State", "Battery Power"},
       {"Time to Full Charge", 30}},
      {{"Type", "InternalBattery"},
       {"Current Capacity", 50},
       {"Max Capacity", 100},
       {"Is Charging", false},
       {"Is Charged", false},
       {"Power Source State", "Battery Power"},
       {"Time to Empty", 120}},
  };
  EXPECT_EQ(sources.descriptions(), expected);
  // The smart battery is the last one listed; BAT1 reports no capacities in mAh (no voltage).
  EXPECT_EQ(sources.smartBatteryProperties(), PropertyDictionary{});

  tree_.remove("BAT1");
  EXPECT_EQ(sources.smartBatteryProperties(), (PropertyDictionary{{"CycleCount", 9},
                                                                  {"DesignCapacity", 3300},
                                                                  {"NominalChargeCapacity", 3000},
                                                                  {"Temperature", -150}}));
}

TEST_F(PowerSourcesTest, UnreadableAttributesAreLeftOut) {
  add("BAT0", {{"type", "Battery"},
               {"capacity", "lots"},
               {"status", ""},
               {"energy_now", "1"},
               {"energy_full", "0"},
               {"power_now", "5"}});
  const std::vector<PropertyDictionary> expected{{{"Type", "InternalBattery"},
                                                  {"Max Capacity", 100},
                                                  {"Is Charging", false},
                                                  {"Is Charged", false},
                                                  {"Power Source State", "Battery Power"}}};
  EXPECT_EQ(SysfsPowerSources(root_).descriptions(), expected);
}

}  // namespace
}  // namespace solvane::platform
