// The battery floor's own reading of the internal battery: the first internal battery listed, its
// charge as a truncated percentage and whether the machine runs on it. The battery kit has a reader
// with other rules (rounded, clamped, last battery); the stop rule reads only this one.
#ifndef SOLVANE_ENGINE_POWER_SOURCE_H_
#define SOLVANE_ENGINE_POWER_SOURCE_H_

#include <optional>
#include <string>
#include <vector>

#include "engine/keep_awake.h"
#include "platform/power_supply_floor.h"

namespace solvane {

struct PowerSource {
  // None when there is no internal battery or the power supplies cannot be read.
  static std::optional<BatteryReading> battery();
  static std::optional<BatteryReading> battery(const std::string& sysfsRoot);
  static std::optional<BatteryReading> battery(
      const std::optional<std::vector<platform::PowerSupplyDescription>>& sources);
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_POWER_SOURCE_H_
