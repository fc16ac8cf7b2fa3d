// BatteryReader: turns the platform's power-source descriptions and smart-battery properties into a
// BatterySnapshot. The battery model reads it on start, on power changes and every minute; the
// "battery_status" action reads one per call. Stateless: every call reads the power sources afresh.
#ifndef SOLVANE_BATTERY_BATTERY_READER_H_
#define SOLVANE_BATTERY_BATTERY_READER_H_

#include "battery/battery_snapshot.h"
#include "platform/power_sources.h"

namespace solvane {

namespace BatteryReader {
// The last internal battery listed, merged with the smart battery's properties; the "no battery"
// snapshot (which reads as plugged in) when there is none. Never fails.
BatterySnapshot current(const platform::PowerSources& sources = platform::defaultPowerSources());
// The snapshot one power-source description gives, without registry data.
BatterySnapshot fromPowerSource(const platform::PropertyDictionary& description);
// The smart battery's property dictionary, or an empty one.
platform::PropertyDictionary registryProperties(
    const platform::PowerSources& sources = platform::defaultPowerSources());
// Cycle count, capacities and temperature from a registry dictionary.
void mergeRegistry(BatterySnapshot& snapshot, const platform::PropertyDictionary& registry);

}  // namespace BatteryReader

}  // namespace solvane

#endif  // SOLVANE_BATTERY_BATTERY_READER_H_
