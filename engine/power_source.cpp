#include "engine/power_source.h"

namespace solvane {

std::optional<BatteryReading> PowerSource::battery() { return battery(platform::kPowerSupplyRoot); }

std::optional<BatteryReading> PowerSource::battery(const std::string& sysfsRoot) {
  return battery(platform::powerSupplyDescriptions(sysfsRoot));
}

std::optional<BatteryReading> PowerSource::battery(
    const std::optional<std::vector<platform::PowerSupplyDescription>>& sources) {
  if (!sources) return std::nullopt;
  for (const auto& source : *sources) {
    if (source.type != "InternalBattery") continue;
    int64_t current = source.currentCapacity.value_or(0);
    int64_t max = source.maxCapacity.value_or(100);
    // Truncated, not rounded, and not clamped.
    int64_t percent = max >= 1 ? current * 100 / max : current;
    return BatteryReading{percent, source.powerSourceState == "Battery Power"};
  }
  return std::nullopt;
}

}  // namespace solvane
