// BatteryAlert: one battery warning the alert engine decided on (or a sample the settings' test
// button asks for), with its title and body in the user's language. The battery model delivers it
// as a desktop notification.
#ifndef SOLVANE_BATTERY_BATTERY_ALERT_H_
#define SOLVANE_BATTERY_BATTERY_ALERT_H_

#include <cstdint>
#include <string>

#include "core/pallis_text.h"

namespace solvane {

struct BatteryAlert {
  // Which alert, with the level that caused it.
  struct Kind {
    enum class Case { low, high };
    Case which;
    int64_t level;

    static Kind low(int64_t level) { return {Case::low, level}; }
    static Kind high(int64_t level) { return {Case::high, level}; }
    friend bool operator==(const Kind&, const Kind&) = default;
  };

  Kind kind;
  int64_t percent;      // the charge when the alert was made
  bool isTest = false;  // a sample made on the user's request

  std::string title(bool vietnamese = pallisIsVietnamese()) const;
  std::string body(bool vietnamese = pallisIsVietnamese()) const;

  friend bool operator==(const BatteryAlert&, const BatteryAlert&) = default;
};

}  // namespace solvane

#endif  // SOLVANE_BATTERY_BATTERY_ALERT_H_
