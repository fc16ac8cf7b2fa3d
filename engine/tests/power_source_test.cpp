/*
 * Checks how power-source descriptions become one optional reading: a charge percent and whether
 * the machine runs on battery. The first test hands property dictionaries straight to
 * PowerSource::battery. The second writes a small sysfs-like tree and reads it through
 * SysfsPowerSources, so reading the files and picking the battery are tested together. Both
 * compare presence first and look at the values when there is a reading.
 */
#include "engine/power_source.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_power_sources.h"

namespace solvane {
namespace {

using platform::PropertyDictionary;

// Takes its own copy of the row's properties and adds the type that marks an internal battery, so
// a row lists just the figures it is about.
PropertyDictionary battery(PropertyDictionary extra) {
  extra.emplace("Type", "InternalBattery");
  return extra;
}

// The percent is current * 100 / max, cut down: 50 * 100 / 80 = 62.5 gives 62. A power state that
// is missing or not text counts as plugged in.
TEST(PowerSourceTest, FirstInternalBatteryTruncated) {
  struct Case {
    const char* label;
    std::vector<PropertyDictionary> descriptions;
    std::optional<std::pair<int64_t, bool>> reading;
  } cases[] = {
      {"50 of 80 truncates to 62",
       {battery({{"Current Capacity", 50}, {"Max Capacity", 80}, {"Power Source State", "Battery Power"}})},
       {{62, true}}},
      {"max 0 gives the raw figure",
       {battery({{"Current Capacity", 37}, {"Max Capacity", 0}, {"Power Source State", "AC Power"}})},
       {{37, false}}},
      {"not clamped", {battery({{"Current Capacity", 120}, {"Max Capacity", 100}})}, {{120, false}}},
      {"missing or mistyped figures read as 0 of 100",
       {battery({{"Current Capacity", "50"}, {"Power Source State", true}})},
       {{0, false}}},
      {"the first of two batteries",
       {{{"Type", "UPS"}, {"Current Capacity", 10}},
        battery({{"Current Capacity", 40}, {"Power Source State", "Battery Power"}}),
        battery({{"Current Capacity", 90}})},
       {{40, true}}},
      {"no internal battery", {{{"Type", "UPS"}, {"Current Capacity", 10}}}, {}},
      {"no power-source information", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reading = PowerSource::battery(c.descriptions);
    // A mismatch must end the test here, because the checks below dereference c.reading.
    ASSERT_EQ(reading.has_value(), c.reading.has_value());
    if (reading) {
      EXPECT_EQ(reading->percent, c.reading->first);
      EXPECT_EQ(reading->onBattery, c.reading->second);
    }
  }
}

TEST(PowerSourceTest, ReadsFixtureSysfsTrees) {
  struct Case {
    const char* label;
    std::vector<std::tuple<const char*, const char*, const char*>> files;  // supply, attribute, value
    std::optional<std::pair<int64_t, bool>> reading;
  } cases[] = {
      {"the first of two batteries, on battery",
       {{"AC", "type", "Mains"}, {"AC", "online", "0"}, {"BAT0", "type", "Battery"}, {"BAT0", "capacity", "57"},
        {"BAT1", "type", "Battery"}, {"BAT1", "capacity", "99"}},
       {{57, true}}},
      {"a peripheral's battery is not the machine's",
       {{"AC", "type", "Mains"}, {"AC", "online", "1"}, {"hid-mouse", "type", "Battery"},
        {"hid-mouse", "scope", "Device"}, {"hid-mouse", "capacity", "80"}},
       {}},
      {"an empty folder", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::PowerSupplyTree tree;
    // Adds one attribute per call, so a supply such as BAT0 is built up over several calls.
    for (const auto& [supply, attribute, value] : c.files) tree.add(supply, {{attribute, value}});
    auto reading = PowerSource::battery(platform::SysfsPowerSources(tree.root().string()));
    ASSERT_EQ(reading.has_value(), c.reading.has_value());
    if (reading) {
      EXPECT_EQ(reading->percent, c.reading->first);
      EXPECT_EQ(reading->onBattery, c.reading->second);
    }
  }
  // A folder that does not exist gives no reading, the same as an empty one.
  EXPECT_FALSE(PowerSource::battery(platform::SysfsPowerSources("/nonexistent/power_supply")).has_value());
}

}  // namespace
}  // namespace solvane
