// Whether a program is the app of the bundle: only "<...>/Solvane.app/Contents/MacOS/Solvane" or the
// installed "<...>/lib/solvane/Solvane" carries the app's identifier. The menu leaves that program out of its
// list of running applications; a program started from elsewhere (a test, a build folder) has no identifier.
#ifndef SOLVANE_PLATFORM_APP_INSTANCE_H_
#define SOLVANE_PLATFORM_APP_INSTANCE_H_

#include <optional>
#include <string>

namespace solvane::platform {

// The bundle identifier of the program at `executable`: `appID` when it is the bundle's app program
// (see isBundledApp), else none.
std::optional<std::string> bundleIdentifierOf(const std::optional<std::string>& executable,
                                              const std::string& appID);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_APP_INSTANCE_H_
