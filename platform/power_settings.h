// Opens the desktop's own battery and power settings, for the battery status item's "Open Battery
// Settings…" entry. Linux has no common settings address, so the settings programs of the common
// desktops are tried in turn.
#ifndef SOLVANE_PLATFORM_POWER_SETTINGS_H_
#define SOLVANE_PLATFORM_POWER_SETTINGS_H_

#include <string>
#include <vector>

namespace solvane::platform {

struct SettingsProgram {
  std::string program;  // full path
  std::vector<std::string> arguments;
};

// GNOME's, KDE's and Xfce's power settings, in that order.
const std::vector<SettingsProgram>& powerSettingsPrograms();

// Whether one of `programs` is installed (an executable file), so the entry that opens them can work.
bool powerSettingsInstalled(const std::vector<SettingsProgram>& programs = powerSettingsPrograms());

// Starts the first of `programs` that exists, detached; false when none could be started.
bool openPowerSettings(const std::vector<SettingsProgram>& programs = powerSettingsPrograms());

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_POWER_SETTINGS_H_
