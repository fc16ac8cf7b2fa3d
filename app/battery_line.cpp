/*
 * Builds the battery's wording from a snapshot: a phrase for the charging state, and a row that
 * joins percentage, that same phrase and the remaining time when there is one.
 */
#include "app/battery_line.h"

namespace solvane {

std::string batteryStateText(const BatterySnapshot& s, const AppLanguage& L) {
  if (!s.hasBattery) return L("No battery (desktop computer)", "Không có pin (máy bàn)");
  if (s.isFull) return L("Fully charged", "Đã sạc đầy");
  if (s.isCharging) return L("Charging", "Đang sạc");
  if (!s.isPluggedIn) return L("On battery", "Đang dùng pin");
  // Only a plugged-in battery that is neither full nor charging gets here, so 99 percent reads as
  // full and 98 as not charging.
  if (s.percent >= 99) return L("Fully charged", "Đã sạc đầy");
  return L("Plugged in, not charging", "Cắm sạc, không sạc");
}

std::optional<std::string> batteryLine(const BatterySnapshot& s, const AppLanguage& L) {
  if (!s.hasBattery) return std::nullopt;
  std::string line = L("Battery", "Pin") + " " + std::to_string(s.percent) + "% — " + batteryStateText(s, L);
  if (std::optional<std::string> remaining = s.remainingText()) {
    constexpr std::string_view untilFull = " until full";
    constexpr std::string_view left = " left";
    std::string text = *remaining;
    // The English ending is cut off so that each language can place the time itself: "2h 05m left"
    // passes "2h 05m" on. Text with neither ending stays as it is.
    if (text.ends_with(untilFull)) {
      text = L("%@ until full", "%1$@ tới khi đầy", {text.substr(0, text.size() - untilFull.size())});
    } else if (text.ends_with(left)) {
      text = L("%@ left", "%1$@ còn lại", {text.substr(0, text.size() - left.size())});
    }
    line += " · " + text;
  }
  return line;
}

}  // namespace solvane
