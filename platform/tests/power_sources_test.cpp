#include "platform/power_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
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

// Readers close together share one look at the supplies, and one after the window sees what changed;
// the smart battery and a reading after a failed one are read afresh.
TEST_F(PowerSourcesTest, SharedReadingsLastTheirWindow) {
  struct Case {
    std::chrono::milliseconds shareFor;
    int64_t secondCapacity;
  } cases[] = {{std::chrono::hours(1), 57}, {std::chrono::milliseconds::zero(), 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shareFor.count());
    tree_.setLaptop({{"capacity", "57"}, {"status", "Discharging"}, {"cycle_count", "3"}}, false);
    SharedPowerReadings shared(std::make_shared<SysfsPowerSources>(root_), c.shareFor);
    auto first = shared.descriptions();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(integerProperty(first[0], PowerSourceKey::currentCapacity), 57);
    tree_.add("BAT0", {{"capacity", "12"}, {"cycle_count", "4"}});
    auto second = shared.descriptions();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(integerProperty(second[0], PowerSourceKey::currentCapacity), c.secondCapacity);
    EXPECT_EQ(integerProperty(shared.smartBatteryProperties(), SmartBatteryKey::cycleCount), 4);
  }

  auto failing = std::make_shared<test_support::FakePowerSources>();
  failing->batteries = {{{PowerSourceKey::type, PowerSourceValue::internalBattery}}};
  failing->failure = [] { throw std::runtime_error("unreadable"); };
  SharedPowerReadings shared(failing, std::chrono::hours(1));
  EXPECT_THROW(shared.descriptions(), std::runtime_error);
  failing->failure = nullptr;
  EXPECT_EQ(shared.descriptions().size(), 1u);
}

}  // namespace
}  // namespace solvane::platform
