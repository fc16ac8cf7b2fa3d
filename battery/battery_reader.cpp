#include "battery/battery_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace solvane {

using platform::PropertyDictionary;

BatterySnapshot BatteryReader::current(const platform::PowerSources& sources) {
  BatterySnapshot snapshot{.isPluggedIn = true};
  bool found = false;
  for (const PropertyDictionary& description : sources.descriptions()) {
    if (description.empty() || platform::textProperty(description, "Type") != "InternalBattery") continue;
    snapshot = fromPowerSource(description);
    found = true;
  }
  if (found) mergeRegistry(snapshot, registryProperties(sources));
  return snapshot;
}

BatterySnapshot BatteryReader::fromPowerSource(const PropertyDictionary& description) {
  int64_t current = platform::integerProperty(description, "Current Capacity").value_or(0);
  int64_t max = platform::integerProperty(description, "Max Capacity").value_or(100);
  // Clamped in floating point so that no driver value overflows the conversion back.
  double raw = max <= 0 ? static_cast<double>(current)
                        : std::round(static_cast<double>(current) / static_cast<double>(max) * 100.0);
  int64_t percent = static_cast<int64_t>(std::clamp(raw, 0.0, 100.0));

  bool charging = platform::booleanProperty(description, "Is Charging").value_or(false);
  bool pluggedIn = platform::textProperty(description, "Power Source State") == "AC Power";
  bool full = platform::booleanProperty(description, "Is Charged").value_or(false);
  const auto minutes =
      platform::integerProperty(description, charging ? "Time to Full Charge" : "Time to Empty");
  std::optional<std::chrono::minutes> remaining;
  if (minutes && *minutes > 0) remaining = std::chrono::minutes(*minutes);
  return BatterySnapshot{.hasBattery = true,
                         .percent = percent,
                         .isCharging = charging,
                         .isPluggedIn = pluggedIn,
                         .isFull = full,
                         .minutesRemaining = remaining};
}

PropertyDictionary BatteryReader::registryProperties(const platform::PowerSources& sources) {
  return sources.smartBatteryProperties();
}

void BatteryReader::mergeRegistry(BatterySnapshot& snapshot, const PropertyDictionary& registry) {
  PropertyDictionary merged;
  if (const PropertyDictionary* batteryData = platform::dictionaryProperty(registry, "BatteryData")) {
    merged = *batteryData;
  }
  for (const auto& [key, value] : registry) {
    if (!std::holds_alternative<PropertyDictionary>(value.value)) merged.insert_or_assign(key, value);
  }

  snapshot.cycleCount = platform::integerProperty(merged, "CycleCount");
  snapshot.designCapacity = platform::integerProperty(merged, "DesignCapacity");

  auto positive = [&](const char* key, int64_t above) -> std::optional<int64_t> {
    auto value = platform::integerProperty(merged, key);
    if (value && *value > above) return value;
    return std::nullopt;
  };
  if (auto full = positive("AppleRawMaxCapacity", 0)) {
    snapshot.fullChargeCapacity = full;
  } else if (auto nominal = positive("NominalChargeCapacity", 0)) {
    snapshot.fullChargeCapacity = nominal;
  } else if (auto max = positive("MaxCapacity", 100)) {
    snapshot.fullChargeCapacity = max;
  }
  if (auto temperature = positive("Temperature", 0)) {
    snapshot.temperatureC = static_cast<double>(*temperature) / 100.0;
  }
}

}  // namespace solvane
