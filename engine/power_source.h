// The battery floor's own reading of the internal battery: the first internal battery listed, its
// charge as a truncated percentage and whether the machine runs on it. The battery kit has a reader
// with other rules (rounded, clamped, last battery); the stop rule reads only this one.
#ifndef SOLVANE_ENGINE_POWER_SOURCE_H_
#define SOLVANE_ENGINE_POWER_SOURCE_H_

#include <optional>
#include <vector>

#include "engine/keep_awake.h"
#include "platform/power_sources.h"

namespace solvane {

namespace PowerSource {
// None when there is no internal battery or the power sources cannot be read.
std::optional<BatteryReading> battery();
std::optional<BatteryReading> battery(const platform::PowerSources& sources);
std::optional<BatteryReading> battery(const std::vector<platform::PropertyDictionary>& descriptions);

}  // namespace PowerSource

}  // namespace solvane

#endif  // SOLVANE_ENGINE_POWER_SOURCE_H_
