/*
 * Checks the battery reader on two levels. The tree tests write a power-supply folder, read it
 * through SysfsPowerSources and compare both the finished snapshot and its summary text, so they
 * cover the path from attribute files to the sentence a user sees. The other tests hand property
 * dictionaries to fromPowerSource and mergeRegistry, or put a fake source behind current(), to pin
 * the rules for rounding, clamping, missing values and precedence one at a time. Apart from the
 * trees, which live on disk while they are read, the tests share no changing state.
 */
#include "battery/battery_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "platform/testing/fake_power_sources.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
using platform::PropertyDictionary;
using platform::SysfsPowerSources;
using test_support::PowerSupplyTree;
using Attributes = PowerSupplyTree::Attributes;

const Attributes kMainsOnline{{"type", "Mains"}, {"online", "1"}};
const Attributes kMainsOffline{{"type", "Mains"}, {"online", "0"}};

// One folder layout with the snapshot and text it must give. The supplies are a vector rather than
// a map so that a case states the order in which they are added. Fields that `expected` does not
// name stand at their defaults, and the comparison covers them too.
struct TreeCase {
  std::string label;
  std::vector<std::pair<std::string, Attributes>> supplies;
  BatterySnapshot expected;
  std::string summary;
};

// Several cases differ in a single fact that decides the state. An online USB supply counts as
// external power just as mains does, while an offline one does not. "Not charging" at 80% with
// mains online is neither charging nor full, and a power of zero gives no time instead of a
// division by zero.
TEST(BatteryReaderTest, SnapshotsFromSysfsTrees) {
  // Energy case: 40000000 / 13000000 is 3.077 hours, cut to 184 minutes. Dividing energy by the
  // 11.4 V design voltage gives mAh: 57000000 becomes 5000 and 50000000 becomes 4386, so health is
  // 87.7, shown as 88. Charge case: 2300000 of 4600000 is 50%, and the missing 2300000 at 1150000
  // takes 120 minutes. Signed current: only the size of -2000000 counts, so 1000000 lasts 30
  // minutes.
  const std::vector<TreeCase> cases{
      {"discharging laptop, energy-based driver",
       {{"AC", kMainsOffline},
        {"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"capacity", "80"},
          {"energy_now", "40000000"},
          {"energy_full", "50000000"},
          {"energy_full_design", "57000000"},
          {"power_now", "13000000"},
          {"voltage_min_design", "11400000"},
          {"cycle_count", "123"},
          {"temp", "314"}}}},
       BatterySnapshot{.hasBattery = true,
                       .percent = 80,
                       .minutesRemaining = 184min,
                       .cycleCount = 123,
                       .designCapacity = 5000,
                       .fullChargeCapacity = 4386,
                       .temperatureC = 31.4},
       "Battery 80% \u2014 On battery, 3h 04m left. Health 88% (4386/5000 mAh), 123 cycles, 31\u00b0C."},
      {"charging, charge-based driver without a capacity file",
       {{"AC", kMainsOnline},
        {"BAT0",
         {{"type", "Battery"},
          {"status", "Charging"},
          {"charge_now", "2300000"},
          {"charge_full", "4600000"},
          {"charge_full_design", "5000000"},
          {"current_now", "1150000"}}}},
       BatterySnapshot{.hasBattery = true,
                       .percent = 50,
                       .isCharging = true,
                       .isPluggedIn = true,
                       .minutesRemaining = 120min,
                       .designCapacity = 5000,
                       .fullChargeCapacity = 4600},
       "Battery 50% \u2014 Charging, 2h 00m until full. Health 92% (4600/5000 mAh)."},
      {"a driver that signs the current while discharging, USB power offline",
       {{"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"charge_now", "1000000"},
          {"charge_full", "4000000"},
          {"current_now", "-2000000"}}},
        {"ucsi-source-psy", {{"type", "USB"}, {"online", "0"}}}},
       BatterySnapshot{
           .hasBattery = true, .percent = 25, .minutesRemaining = 30min, .fullChargeCapacity = 4000},
       "Battery 25% \u2014 On battery, 30m left."},
      {"full on USB-C power",
       {{"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}, {"power_now", "0"}}},
        {"ucsi-source-psy", {{"type", "USB"}, {"online", "1"}}}},
       BatterySnapshot{.hasBattery = true, .percent = 100, .isPluggedIn = true, .isFull = true},
       "Battery 100% \u2014 Fully charged."},
      {"held at a charge limit",
       {{"AC", kMainsOnline},
        {"BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "80"}}}},
       BatterySnapshot{.hasBattery = true, .percent = 80, .isPluggedIn = true},
       "Battery 80% \u2014 Plugged in, not charging."},
      {"no estimate yet (zero power)",
       {{"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"capacity", "64"},
          {"energy_now", "32000000"},
          {"energy_full", "50000000"},
          {"power_now", "0"}}}},
       BatterySnapshot{.hasBattery = true, .percent = 64},
       "Battery 64% \u2014 On battery."},
      {"desktop without battery",
       {{"AC", kMainsOnline},
        {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}}}},
       BatterySnapshot{.isPluggedIn = true},
       "No battery (desktop computer)."},
      {"two batteries: the last one listed, with its own registry data; an empty slot and a mouse are not "
       "internal",
       {{"AC", kMainsOffline},
        {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"}, {"cycle_count", "50"}}},
        {"BAT1",
         {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "40"}, {"cycle_count", "300"}}},
        {"BAT2", {{"type", "Battery"}, {"present", "0"}}},
        {"hid-mouse-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}}},
       BatterySnapshot{.hasBattery = true, .percent = 40, .cycleCount = 300},
       "Battery 40% \u2014 On battery. 300 cycles."},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, because a battery left over from an earlier case could change the
    // result: with several internal batteries, the last one listed is reported.
    PowerSupplyTree tree;
    for (const auto& [name, attributes] : c.supplies) tree.add(name, attributes);
    // The power source is a temporary that ends with this statement, while the tree must still
    // exist during the read.
    BatterySnapshot snapshot = BatteryReader::current(SysfsPowerSources(tree.root().string()));
    EXPECT_EQ(snapshot, c.expected);
    // Taken from the snapshot that was read, not from `expected`, so this checks the reader and
    // the wording together.
    EXPECT_EQ(snapshot.summary(), c.summary);
  }
}

// A missing folder is an ordinary result, not an error: neither call may throw.
TEST(BatteryReaderTest, MissingPowerSupplyFolderIsNoBattery) {
  BatterySnapshot snapshot = BatteryReader::current(SysfsPowerSources("/nonexistent/power_supply"));
  // With neither battery nor adapter found, the machine counts as plugged in. Compare the
  // zero-power case above: it lists no adapter either, but its discharging battery leaves
  // isPluggedIn false.
  EXPECT_EQ(snapshot, (BatterySnapshot{.isPluggedIn = true}));
  EXPECT_TRUE(BatteryReader::registryProperties(SysfsPowerSources("/nonexistent/power_supply")).empty());
}

// Covers the conversion of one description by itself, without a source or registry data.
TEST(BatteryReaderTest, FromPowerSource) {
  struct Case {
    std::string label;
    PropertyDictionary description;
    int64_t percent;
    std::optional<std::chrono::minutes> minutes;
  };
  // The percentage is current / maximum, so 50 of 80 is 62.5 and becomes 63. A maximum of zero or
  // less cannot be divided by, so the current value itself is taken as the percentage and clamped
  // to 0 to 100: 150 gives 100 and -5 gives 0. A missing maximum counts as 100, which is why 40
  // alone means 40%. INT64_MAX must not be multiplied by 100 as an integer, since that would
  // overflow before the clamp.
  const std::vector<Case> cases{
      {"62.5 rounds away from zero", {{"Current Capacity", 50}, {"Max Capacity", 80}}, 63, std::nullopt},
      {"empty", {{"Current Capacity", 0}, {"Max Capacity", 80}}, 0, std::nullopt},
      {"zero maximum takes the raw value, clamped",
       {{"Current Capacity", 150}, {"Max Capacity", 0}},
       100,
       std::nullopt},
      {"negative raw value clamps to 0", {{"Current Capacity", -5}, {"Max Capacity", -1}}, 0, std::nullopt},
      {"missing keys: 0 of 100", {}, 0, std::nullopt},
      {"mistyped capacity is missing", {{"Current Capacity", "80"}, {"Max Capacity", true}}, 0, std::nullopt},
      {"huge capacity does not overflow",
       {{"Current Capacity", INT64_MAX}, {"Max Capacity", 1}},
       100,
       std::nullopt},
      {"time to empty -1 is no time", {{"Current Capacity", 40}, {"Time to Empty", -1}}, 40, std::nullopt},
      {"time to empty 0 is no time", {{"Current Capacity", 40}, {"Time to Empty", 0}}, 40, std::nullopt},
      {"not charging reads time to empty",
       {{"Current Capacity", 40}, {"Time to Empty", 95}, {"Time to Full Charge", 30}},
       40,
       95min},
      {"charging reads time to full",
       {{"Current Capacity", 40}, {"Is Charging", true}, {"Time to Empty", 95}, {"Time to Full Charge", 30}},
       40,
       30min},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BatterySnapshot snapshot = BatteryReader::fromPowerSource(c.description);
    // Holds even for the empty description: fromPowerSource does not ask for a type, so choosing
    // the right batteries has to happen before it is called.
    EXPECT_TRUE(snapshot.hasBattery);
    EXPECT_EQ(snapshot.percent, c.percent);
    EXPECT_EQ(snapshot.minutesRemaining, c.minutes);
  }

  // External power comes from the state text and fullness from its own flag; neither is worked out
  // from the percentage, which is 0 here.
  BatterySnapshot plugged = BatteryReader::fromPowerSource(
      {{"Power Source State", "AC Power"}, {"Is Charged", true}, {"Is Charging", false}});
  EXPECT_TRUE(plugged.isPluggedIn);
  EXPECT_TRUE(plugged.isFull);
  EXPECT_FALSE(BatteryReader::fromPowerSource({{"Power Source State", "Battery Power"}}).isPluggedIn);
}

TEST(BatteryReaderTest, OnlyInternalBatteriesAreRead) {
  test_support::FakePowerSources sources;
  // The internal battery stands first on purpose. As the last accepted battery wins, a reader that
  // also took the UPS would report 10 instead of 70.
  sources.batteries = {{{"Type", "InternalBattery"}, {"Current Capacity", 70}},
                       {},
                       {{"Type", "UPS"}, {"Current Capacity", 10}}};
  // Registry data reaches the snapshot through current() as well, so the cycle count shows that
  // both halves were joined.
  sources.smartBattery = {{"CycleCount", 7}};
  BatterySnapshot snapshot = BatteryReader::current(sources);
  EXPECT_EQ(snapshot.percent, 70);
  EXPECT_EQ(snapshot.cycleCount, 7);
}

TEST(BatteryReaderTest, MergeRegistry) {
  // The optional fields state what the snapshot must hold after the merge, not what the registry
  // contains. An expected 3000 or 20.0 therefore means the old value was kept, and nullopt means
  // it was cleared.
  struct Case {
    std::string label;
    PropertyDictionary registry;
    std::optional<int64_t> cycles, design, fullCharge;
    std::optional<double> temperature;
  };
  // The snapshot starts with values the merge must overwrite or keep.
  const std::vector<Case> cases{
      {"raw max 0 falls to nominal",
       {{"AppleRawMaxCapacity", 0}, {"NominalChargeCapacity", 4700}, {"MaxCapacity", 100}},
       std::nullopt,
       std::nullopt,
       4700,
       20.0},
      {"a MaxCapacity of 100 is a percentage and keeps the old value",
       {{"MaxCapacity", 100}},
       std::nullopt,
       std::nullopt,
       3000,
       20.0},
      {"a MaxCapacity above 100 is mAh", {{"MaxCapacity", 5100}}, std::nullopt, std::nullopt, 5100, 20.0},
      {"raw max first",
       {{"AppleRawMaxCapacity", 4400}, {"NominalChargeCapacity", 4700}},
       std::nullopt,
       std::nullopt,
       4400,
       20.0},
      {"top level beats BatteryData",
       {{"BatteryData", PropertyDictionary{{"CycleCount", 10}, {"DesignCapacity", 4000}}},
        {"CycleCount", 20}},
       20,
       4000,
       3000,
       20.0},
      {"design capacity taken as read, even 0",
       {{"DesignCapacity", 0}, {"CycleCount", "12"}},
       std::nullopt,
       0,
       3000,
       20.0},
      {"temperature in hundredths", {{"Temperature", 3140}}, std::nullopt, std::nullopt, 3000, 31.4},
      {"non-positive temperature keeps the old value",
       {{"Temperature", 0}},
       std::nullopt,
       std::nullopt,
       3000,
       20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // These starting values differ from the ones in the registries, so a kept value can be told
    // from an overwritten one.
    BatterySnapshot snapshot{.hasBattery = true,
                             .percent = 50,
                             .cycleCount = 99,
                             .designCapacity = 5000,
                             .fullChargeCapacity = 3000,
                             .temperatureC = 20.0};
    // Cycle count and design capacity are replaced even when the registry lacks them, so 99 and
    // 5000 become nullopt. Full-charge capacity and temperature change only when a usable value is
    // found; the capacity is sought in the raw maximum, then the nominal one, then a MaxCapacity
    // above 100.
    BatteryReader::mergeRegistry(snapshot, c.registry);
    EXPECT_EQ(snapshot.cycleCount, c.cycles);
    // A design capacity of 0 is stored as it is; healthPercent() then gives no value for it, so
    // nothing divides by it.
    EXPECT_EQ(snapshot.designCapacity, c.design);
    EXPECT_EQ(snapshot.fullChargeCapacity, c.fullCharge);
    // An exact comparison of doubles: 3140 hundredths must become the very double that 31.4
    // denotes, as dividing by 100.0 gives.
    EXPECT_EQ(snapshot.temperatureC, c.temperature);
  }
}

}  // namespace
}  // namespace solvane
