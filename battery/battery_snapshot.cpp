/*
 * Derives health, state and time texts from a snapshot's fields, and summary joins them into one
 * line that leaves out whatever is unknown. The methods only read the snapshot, so they can be
 * called in any order.
 */
#include "battery/battery_snapshot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace solvane {

std::optional<int64_t> BatterySnapshot::healthPercent() const {
  if (!designCapacity || !fullChargeCapacity || *designCapacity <= 0 || *fullChargeCapacity <= 0) {
    return std::nullopt;
  }
  double ratio = static_cast<double>(*fullChargeCapacity) / static_cast<double>(*designCapacity) * 100.0;
  // The cap at 1000 comes before the cast because a huge ratio would not fit in int64_t. 4600 of
  // 5000 gives 92, while 5200 of 5000 rounds to 104 and is cut to 100.
  return std::clamp<int64_t>(static_cast<int64_t>(std::round(std::min(ratio, 1000.0))), 0, 100);
}

std::string BatterySnapshot::stateText() const {
  if (!hasBattery) return "No battery (desktop computer)";
  // The order settles overlapping flags: full wins over charging, and charging over the plug
  // state.
  if (isFull) return "Fully charged";
  if (isCharging) return "Charging";
  if (!isPluggedIn) return "On battery";
  // From 99% up, a plugged-in battery that is not charging reads as full even without isFull.
  return percent >= 99 ? "Fully charged" : "Plugged in, not charging";
}

std::optional<std::string> BatterySnapshot::remainingText() const {
  using std::chrono::minutes;
  // The upper bound is 47h 59m; it also keeps the count within int and the text within its buffer.
  if (!minutesRemaining || *minutesRemaining < minutes(1) || *minutesRemaining > minutes(2879)) {
    return std::nullopt;
  }
  const int whole = static_cast<int>(minutesRemaining->count());
  char amount[32];
  if (whole < 60) {
    std::snprintf(amount, sizeof amount, "%dm", whole);
  } else {
    std::snprintf(amount, sizeof amount, "%dh %02dm", whole / 60, whole % 60);
  }
  return std::string(amount) + (isCharging ? " until full" : " left");
}

std::string BatterySnapshot::summary() const {
  if (!hasBattery) return "No battery (desktop computer).";
  std::string line = "Battery " + std::to_string(percent) + "% \u2014 " + stateText();
  if (auto remaining = remainingText()) line += ", " + *remaining;
  line += ".";

  std::vector<std::string> details;
  if (auto health = healthPercent()) {
    details.push_back("health " + std::to_string(*health) + "% (" + std::to_string(*fullChargeCapacity) +
                      "/" + std::to_string(*designCapacity) + " mAh)");
  }
  if (cycleCount) details.push_back(std::to_string(*cycleCount) + " cycles");
  if (temperatureC) {
    char degrees[64];
    std::snprintf(degrees, sizeof degrees, "%.0f\u00b0C", *temperatureC);
    details.push_back(degrees);
  }
  if (details.empty()) return line;

  std::string joined;
  for (const std::string& detail : details) joined += (joined.empty() ? "" : ", ") + detail;
  // There is at least one detail here, so index 0 exists. A leading digit, as in "123 cycles", is
  // left unchanged.
  joined[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(joined[0])));
  return line + " " + joined + ".";
}

}  // namespace solvane
