#include "platform/power_settings.h"

#include "platform/subprocess.h"

namespace solvane::platform {

const std::vector<SettingsProgram>& powerSettingsPrograms() {
  static const std::vector<SettingsProgram> programs{
      {"/usr/bin/gnome-control-center", {"power"}},
      {"/usr/bin/systemsettings", {"kcm_powerdevilprofilesconfig"}},
      {"/usr/bin/xfce4-power-manager-settings", {}},
  };
  return programs;
}

bool openPowerSettings(const std::vector<SettingsProgram>& programs) {
  for (const SettingsProgram& candidate : programs) {
    if (startDetached(candidate.program, candidate.arguments)) return true;
  }
  return false;
}

}  // namespace solvane::platform
