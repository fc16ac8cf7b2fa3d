/*
 * Reads the internal battery through overloads that hand on from the default sources to given
 * sources to a plain list of descriptions, where the work is done.
 */
#include "engine/power_source.h"

namespace solvane {

namespace PowerSource {

namespace Key = platform::PowerSourceKey;
namespace Value = platform::PowerSourceValue;

std::optional<BatteryReading> battery() { return battery(platform::defaultPowerSources()); }

std::optional<BatteryReading> battery(const platform::PowerSources& sources) {
  return battery(sources.descriptions());
}

std::optional<BatteryReading> battery(const std::vector<platform::PropertyDictionary>& descriptions) {
  for (const auto& description : descriptions) {
    if (platform::textProperty(description, Key::type) != Value::internalBattery) continue;
    int64_t current = platform::integerProperty(description, Key::currentCapacity).value_or(0);
    // A missing maximum counts as 100, so the current value passes as the percentage. With 2999 of
    // 3000 the result is 99. A maximum below 1 skips the division, which must not see zero.
    int64_t max = platform::integerProperty(description, Key::maxCapacity).value_or(100);
    // Truncated, not rounded, and not clamped.
    int64_t percent = max >= 1 ? current * 100 / max : current;
    // A missing or different state counts as not running on battery.
    const bool onBattery = platform::textProperty(description, Key::powerSourceState) == Value::batteryPower;
    return BatteryReading{percent, onBattery};
  }
  return std::nullopt;
}

}  // namespace PowerSource

}  // namespace solvane
