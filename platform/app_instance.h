// The single-instance rule of the app: a copy of the app started while another copy runs finds that
// copy among the running applications and quits. Only a program inside the bundle has the app's
// identifier; one started from elsewhere (a test, a build folder) skips the rule.
#ifndef SOLVANE_PLATFORM_APP_INSTANCE_H_
#define SOLVANE_PLATFORM_APP_INSTANCE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/running_apps.h"

namespace solvane::platform {

// The bundle identifier of the program at `executable`: `appID` when it is the bundle's app program
// ("<...>/Solvane.app/Contents/MacOS/Solvane"), else none.
std::optional<std::string> bundleIdentifierOf(const std::optional<std::string>& executable, const std::string& appID);

// The first application in `apps` with `bundleIdentifier` other than the process `ownPID`.
std::optional<int32_t> otherCopy(const std::vector<RunningApplication>& apps, const std::string& bundleIdentifier,
                                 int32_t ownPID);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_APP_INSTANCE_H_
