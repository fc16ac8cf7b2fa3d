// AlertEngine: decides, for each battery reading, whether a low-battery warning or a charge-limit
// reminder is due. Each warning fires once and re-arms only after the charge has moved back by the
// hysteresis or the power state has changed, so a charge hovering around a level stays quiet.
// The battery model owns one engine and evaluates every snapshot it reads, on the GUI thread.
#ifndef SOLVANE_BATTERY_ALERT_ENGINE_H_
#define SOLVANE_BATTERY_ALERT_ENGINE_H_

#include <cstdint>
#include <set>
#include <vector>

#include "battery/alert_rules.h"
#include "battery/battery_alert.h"
#include "battery/battery_snapshot.h"

namespace solvane {

struct AlertEngine {
  AlertRules rules;  // the owner may replace it; what has fired stays fired
  std::set<int64_t> firedLow;
  bool firedHigh = false;

  explicit AlertEngine(AlertRules rules) : rules(std::move(rules)) {}

  // At most one alert; a snapshot without a battery changes nothing.
  std::vector<BatteryAlert> evaluate(const BatterySnapshot& snapshot);
};

}  // namespace solvane

#endif  // SOLVANE_BATTERY_ALERT_ENGINE_H_
