#include "battery/alert_engine.h"

#include <algorithm>
#include <optional>

namespace solvane {

// The comparisons with a level are written so that no level, however large or small the user's
// settings make it, overflows when the hysteresis is added or taken away.
std::vector<BatteryAlert> AlertEngine::evaluate(const BatterySnapshot& snapshot) {
  if (!snapshot.hasBattery) return {};
  const int64_t percent = snapshot.percent;

  std::erase_if(firedLow, [&](int64_t level) {
    bool stillBelow = percent - AlertRules::hysteresis < level;
    return snapshot.isPluggedIn || !stillBelow;
  });

  if (snapshot.isPluggedIn) {
    if (!rules.highLevel) return {};
    const int64_t high = *rules.highLevel;
    if (percent + AlertRules::hysteresis <= high) {
      firedHigh = false;
      return {};
    }
    if (percent < high || firedHigh) return {};
    firedHigh = true;
    return {BatteryAlert{BatteryAlert::Kind::high(high), percent}};
  }

  std::optional<int64_t> smallest;
  for (int64_t level : rules.lowLevels) {
    if (level >= percent && !firedLow.contains(level) && (!smallest || level < *smallest)) smallest = level;
  }
  std::vector<BatteryAlert> result;
  if (smallest) {
    result.push_back(BatteryAlert{BatteryAlert::Kind::low(*smallest), percent});
    for (int64_t level : rules.lowLevels) {
      if (level >= percent) firedLow.insert(level);
    }
  }
  if (rules.highLevel) firedHigh = false;
  return result;
}

}  // namespace solvane
