// AlertRules: the charge levels the user wants to hear about, the low levels that warn on battery
// power and the upper level that reminds to unplug. The battery model builds them from its settings
// and hands them to the alert engine; the settings store them in their JSON form.
#ifndef SOLVANE_BATTERY_ALERT_RULES_H_
#define SOLVANE_BATTERY_ALERT_RULES_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/json_value.h"

namespace solvane {

// Thrown by AlertRules::fromJSON when a document does not hold rules.
class AlertRulesDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AlertRules {
  // How far the charge must move back past a level before that level warns again.
  static constexpr int64_t hysteresis = 2;

  std::vector<int64_t> lowLevels{20, 10};  // any order; duplicates harmless
  std::optional<int64_t> highLevel = 80;   // none: no charge-limit reminder

  AlertRules() = default;
  AlertRules(std::vector<int64_t> lowLevels, std::optional<int64_t> highLevel = 80)
      : lowLevels(std::move(lowLevels)), highLevel(highLevel) {}

  // {"lowLevels": [...], "highLevel": n}; "highLevel" only when present.
  JSONValue json() const;
  // "lowLevels" is required; a missing "highLevel" means no reminder (not the default 80).
  static AlertRules fromJSON(const JSONValue& json);

  friend bool operator==(const AlertRules&, const AlertRules&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_BATTERY_ALERT_RULES_H_
