#include "platform/app_instance.h"

namespace solvane::platform {

std::optional<std::string> bundleIdentifierOf(const std::optional<std::string>& executable, const std::string& appID) {
  if (!executable || !executable->ends_with("/Solvane.app/Contents/MacOS/Solvane")) return std::nullopt;
  return appID;
}

}  // namespace solvane::platform
