// The power supplies of /sys/class/power_supply as the engine's battery-floor reader looks at them:
// one description per supply with its kind, its charge and whether the machine runs on battery.
// The battery kit keeps its own, richer reader; this one stays small on purpose.
#ifndef SOLVANE_PLATFORM_POWER_SUPPLY_FLOOR_H_
#define SOLVANE_PLATFORM_POWER_SUPPLY_FLOOR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

struct PowerSupplyDescription {
  // "InternalBattery" for a battery of the machine itself (type Battery, scope not Device); otherwise
  // the supply's own type ("Mains", "USB", "Battery" of a peripheral...).
  std::string type;
  // The charge: `capacity` against 100 when the kernel offers it, else charge_now/charge_full or
  // energy_now/energy_full. Absent when unreadable.
  std::optional<int64_t> currentCapacity;
  std::optional<int64_t> maxCapacity;
  // "AC Power" while a Mains or USB supply is online, else "Battery Power".
  std::string powerSourceState;
};

// The supplies in name order (BAT0 before BAT1). None when the folder cannot be read.
std::optional<std::vector<PowerSupplyDescription>> powerSupplyDescriptions(
    const std::string& sysfsRoot = kPowerSupplyRoot);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_POWER_SUPPLY_FLOOR_H_
