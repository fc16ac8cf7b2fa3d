// BatterySnapshot: one reading of the internal battery (charge, charging and plug state, time left,
// cycles, capacities, health, temperature) with the English texts that describe it. The battery
// model, the alert decider, the menu-bar icon and the "battery_status" action all take snapshots;
// BatteryReader produces them. Plain data, built and exercised without the platform.
#ifndef SOLVANE_BATTERY_BATTERY_SNAPSHOT_H_
#define SOLVANE_BATTERY_BATTERY_SNAPSHOT_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace solvane {

// Built with designated initialisers; a field left out is false, zero or unknown.
struct BatterySnapshot {
  bool hasBattery = false;
  int64_t percent = 0;  // 0...100 as the reader produces it
  bool isCharging = false;
  bool isPluggedIn = false;  // runs on external power
  bool isFull = false;
  std::optional<std::chrono::minutes> minutesRemaining;  // to full while charging, else to empty
  std::optional<int64_t> cycleCount;
  std::optional<int64_t> designCapacity;      // mAh
  std::optional<int64_t> fullChargeCapacity;  // mAh
  std::optional<double> temperatureC;

  // Full-charge capacity as a percentage of design, 0...100; none unless both are known and positive.
  std::optional<int64_t> healthPercent() const;
  // "On battery", "Charging", "Fully charged", "Plugged in, not charging" or "No battery (desktop computer)".
  std::string stateText() const;
  // "45m left", "2h 05m until full"; none outside 1...2879 minutes.
  std::optional<std::string> remainingText() const;
  // One line, e.g. "Battery 80% — On battery, 3h 05m left. Health 92% (4600/5000 mAh), 123 cycles, 31°C."
  std::string summary() const;

  friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_BATTERY_BATTERY_SNAPSHOT_H_
