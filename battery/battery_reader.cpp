/*
 * Builds a snapshot in two passes. The power-source description gives the charge, plug state and
 * time left; the smart battery's registry then adds cycles, capacities and temperature to the same
 * snapshot. The registry pass runs only when an internal battery was found, so a desktop keeps
 * those fields unknown.
 */
#include "battery/battery_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace solvane {

using platform::PropertyDictionary;
namespace Key = platform::PowerSourceKey;
namespace SmartKey = platform::SmartBatteryKey;
namespace Value = platform::PowerSourceValue;

namespace BatteryReader {

BatterySnapshot current(const platform::PowerSources& sources) {
  // Returned unchanged when no internal battery is listed: hasBattery stays false and the machine
  // counts as plugged in.
  BatterySnapshot snapshot{.isPluggedIn = true};
  bool found = false;
  for (const PropertyDictionary& description : sources.descriptions()) {
    if (platform::textProperty(description, Key::type) != Value::internalBattery) continue;
    // Replaces the whole snapshot, so the registry merge has to wait until the loop ends or a
    // later battery would wipe it out.
    snapshot = fromPowerSource(description);
    found = true;
  }
  if (found) mergeRegistry(snapshot, registryProperties(sources));
  return snapshot;
}

BatterySnapshot fromPowerSource(const PropertyDictionary& description) {
  int64_t current = platform::integerProperty(description, Key::currentCapacity).value_or(0);
  // With no maximum given, 100 makes the current value count as a percentage already; a maximum of
  // zero or less does the same below and avoids the division. Otherwise 4000 of 5000 gives 80.
  int64_t max = platform::integerProperty(description, Key::maxCapacity).value_or(100);
  // Clamped in floating point so that no driver value overflows the conversion back.
  double raw = max <= 0 ? static_cast<double>(current)
                        : std::round(static_cast<double>(current) / static_cast<double>(max) * 100.0);
  int64_t percent = static_cast<int64_t>(std::clamp(raw, 0.0, 100.0));

  bool charging = platform::booleanProperty(description, Key::isCharging).value_or(false);
  bool pluggedIn = platform::textProperty(description, Key::powerSourceState) == Value::acPower;
  bool full = platform::booleanProperty(description, Key::isCharged).value_or(false);
  const auto minutes =
      platform::integerProperty(description, charging ? Key::timeToFullCharge : Key::timeToEmpty);
  std::optional<std::chrono::minutes> remaining;
  // Zero or negative minutes are no estimate, so the time stays unknown.
  if (minutes && *minutes > 0) remaining = std::chrono::minutes(*minutes);
  return BatterySnapshot{.hasBattery = true,
                         .percent = percent,
                         .isCharging = charging,
                         .isPluggedIn = pluggedIn,
                         .isFull = full,
                         .minutesRemaining = remaining};
}

PropertyDictionary registryProperties(const platform::PowerSources& sources) {
  return sources.smartBatteryProperties();
}

void mergeRegistry(BatterySnapshot& snapshot, const PropertyDictionary& registry) {
  PropertyDictionary merged;
  if (const PropertyDictionary* batteryData = platform::dictionaryProperty(registry, SmartKey::batteryData)) {
    merged = *batteryData;
  }
  for (const auto& [key, value] : registry) {
    // Plain top-level values win over batteryData's under the same key. Nested dictionaries are
    // skipped, so none can displace a number copied from batteryData.
    if (!std::holds_alternative<PropertyDictionary>(value.value)) merged.insert_or_assign(key, value);
  }

  // These two are assigned even when the registry has no value, which clears them; the capacity
  // and temperature below keep what they held.
  snapshot.cycleCount = platform::integerProperty(merged, SmartKey::cycleCount);
  snapshot.designCapacity = platform::integerProperty(merged, SmartKey::designCapacity);

  auto positive = [&](const char* key, int64_t above) -> std::optional<int64_t> {
    auto value = platform::integerProperty(merged, key);
    if (value && *value > above) return value;
    return std::nullopt;
  };
  // The first usable source wins. The last one, maxCapacity, must exceed 100: a value of 100 read
  // as mAh against a design of 5000 would show 2% health.
  if (auto full = positive(SmartKey::appleRawMaxCapacity, 0)) {
    snapshot.fullChargeCapacity = full;
  } else if (auto nominal = positive(SmartKey::nominalChargeCapacity, 0)) {
    snapshot.fullChargeCapacity = nominal;
  } else if (auto max = positive(SmartKey::maxCapacity, 100)) {
    snapshot.fullChargeCapacity = max;
  }
  if (auto temperature = positive(SmartKey::temperature, 0)) {
    // The registry value is in hundredths of a degree, so 3100 becomes 31.0.
    snapshot.temperatureC = static_cast<double>(*temperature) / 100.0;
  }
}

}  // namespace BatteryReader

}  // namespace solvane
