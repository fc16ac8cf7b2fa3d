/*
 * Carries out a power action: sleep goes through run, which turns a non-zero exit status into an
 * exception, and shutdown through a request on the buses given at construction. Failures leave
 * perform as exceptions, so a normal return means the action was done or asked for, was only
 * logged by the dry run, or was none.
 */
#include "engine/power_executor.h"

#include <string_view>

#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"
#include "platform/subprocess.h"
#include "platform/user_folders.h"

namespace solvane {

SystemPowerExecutor::SystemPowerExecutor(std::string systemctl, platform::ShutdownBuses buses)
    : systemctl_(std::move(systemctl)), buses_(std::move(buses)) {}

void SystemPowerExecutor::perform(PowerAction action) {
  // Checked before anything else, so a test run can never sleep or power off the machine.
  if (platform::environment("ORVENT_DRY_RUN") == "1") {
    PallisLog::write("DRY RUN: would " + std::string(power_action::rawValue(action)), VelkInfo::appID);
    return;
  }
  switch (action) {
    case PowerAction::none:
      return;
    case PowerAction::sleep:
      run(systemctl_, {"suspend"});
      return;
    case PowerAction::shutdown:
      // Only a refusal is translated to ActionError; other exceptions from the request pass
      // through unchanged.
      try {
        const platform::ShutdownHandler handler = platform::requestShutdown(buses_);
        PallisLog::write("Asked " + handler.name + " to shut down.", VelkInfo::appID);
      } catch (const platform::ShutdownRefused& refused) {
        throw ActionError(refused.what());
      }
      return;
  }
}

void SystemPowerExecutor::run(const std::string& program, const std::vector<std::string>& arguments) const {
  int status = platform::runAndWait(program, arguments);
  if (status != 0) throw ActionError(program + " failed (" + std::to_string(status) + ").");
}

}  // namespace solvane
