#include "engine/power_source.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_power_sources.h"

namespace solvane {
namespace {

using platform::PropertyDictionary;

PropertyDictionary battery(PropertyDictionary extra) {
  extra.emplace("Type", "InternalBattery");
  return extra;
}

TEST(PowerSourceTest, FirstInternalBatteryTruncated) {
  struct Case {
    const char* label;
    std::vector<PropertyDictionary> descriptions;
    std::optional<BatteryReading> reading;
  } cases[] = {
      {.label = "50 of 80 truncates to 62",
       .descriptions = {battery(
           {{"Current Capacity", 50}, {"Max Capacity", 80}, {"Power Source State", "Battery Power"}})},
       .reading = BatteryReading{.percent = 62, .onBattery = true}},
      {.label = "max 0 gives the raw figure",
       .descriptions = {battery(
           {{"Current Capacity", 37}, {"Max Capacity", 0}, {"Power Source State", "AC Power"}})},
       .reading = BatteryReading{.percent = 37, .onBattery = false}},
      {.label = "not clamped",
       .descriptions = {battery({{"Current Capacity", 120}, {"Max Capacity", 100}})},
       .reading = BatteryReading{.percent = 120, .onBattery = false}},
      {.label = "missing or mistyped figures read as 0 of 100",
       .descriptions = {battery({{"Current Capacity", "50"}, {"Power Source State", true}})},
       .reading = BatteryReading{.percent = 0, .onBattery = false}},
      {.label = "the first of two batteries",
       .descriptions = {{{"Type", "UPS"}, {"Current Capacity", 10}},
                        battery({{"Current Capacity", 40}, {"Power Source State", "Battery Power"}}),
                        battery({{"Current Capacity", 90}})},
       .reading = BatteryReading{.percent = 40, .onBattery = true}},
      {.label = "no internal battery",
       .descriptions = {{{"Type", "UPS"}, {"Current Capacity", 10}}},
       .reading = {}},
      {.label = "no power-source information", .descriptions = {}, .reading = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reading = PowerSource::battery(c.descriptions);
    ASSERT_EQ(reading.has_value(), c.reading.has_value());
    if (reading) {
      EXPECT_EQ(reading->percent, c.reading->percent);
      EXPECT_EQ(reading->onBattery, c.reading->onBattery);
    }
  }
}

TEST(PowerSourceTest, ReadsFixtureSysfsTrees) {
  struct Case {
    const char* label;
    std::map<std::string, test_support::PowerSupplyTree::Attributes> supplies;
    std::optional<BatteryReading> reading;
  } cases[] = {
      {.label = "the first of two batteries, on battery",
       .supplies = {{"AC", {{"type", "Mains"}, {"online", "0"}}},
                    {"BAT0", {{"type", "Battery"}, {"capacity", "57"}}},
                    {"BAT1", {{"type", "Battery"}, {"capacity", "99"}}}},
       .reading = BatteryReading{.percent = 57, .onBattery = true}},
      {.label = "a peripheral's battery is not the machine's",
       .supplies = {{"AC", {{"type", "Mains"}, {"online", "1"}}},
                    {"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}}}},
       .reading = {}},
      {.label = "an empty folder", .supplies = {}, .reading = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::PowerSupplyTree tree;
    for (const auto& [supply, attributes] : c.supplies) tree.add(supply, attributes);
    auto reading = PowerSource::battery(platform::SysfsPowerSources(tree.root().string()));
    ASSERT_EQ(reading.has_value(), c.reading.has_value());
    if (reading) {
      EXPECT_EQ(reading->percent, c.reading->percent);
      EXPECT_EQ(reading->onBattery, c.reading->onBattery);
    }
  }
  EXPECT_FALSE(PowerSource::battery(platform::SysfsPowerSources("/nonexistent/power_supply")).has_value());
}

}  // namespace
}  // namespace solvane
