#include "platform/power_settings.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

bool powerSettingsInstalled(const std::vector<SettingsProgram>& programs) {
  return std::any_of(programs.begin(), programs.end(), [](const SettingsProgram& candidate) {
    std::error_code error;
    return std::filesystem::is_regular_file(candidate.program, error) &&
           access(candidate.program.c_str(), X_OK) == 0;
  });
}

bool openPowerSettings(const std::vector<SettingsProgram>& programs) {
  for (const SettingsProgram& candidate : programs) {
    if (startDetached(candidate.program, candidate.arguments)) return true;
  }
  return false;
}

}  // namespace solvane::platform
