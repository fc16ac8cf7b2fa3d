// The menu's battery row: a one-line summary of a battery reading in the user's language, absent on
// a machine without a battery ("Battery 57% — On battery · 2h 05m left"). The battery model makes it
// from its latest reading; the menu shows it and updates the row when it reads differently.
#ifndef SOLVANE_APP_BATTERY_LINE_H_
#define SOLVANE_APP_BATTERY_LINE_H_

#include <optional>
#include <string>

#include "app/app_language.h"
#include "battery/battery_snapshot.h"

namespace solvane {

// The charging-state words: the battery kit's English decision, in the user's language.
std::string batteryStateText(const BatterySnapshot& snapshot,
                             const AppLanguage& language = AppLanguage::process());

std::optional<std::string> batteryLine(const BatterySnapshot& snapshot,
                                       const AppLanguage& language = AppLanguage::process());

}  // namespace solvane

#endif  // SOLVANE_APP_BATTERY_LINE_H_
