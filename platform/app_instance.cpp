#include "platform/app_instance.h"

namespace solvane::platform {

std::optional<std::string> bundleIdentifierOf(const std::optional<std::string>& executable, const std::string& appID) {
  if (!executable || !executable->ends_with("/Solvane.app/Contents/MacOS/Solvane")) return std::nullopt;
  return appID;
}

std::optional<int32_t> otherCopy(const std::vector<RunningApplication>& apps, const std::string& bundleIdentifier,
                                 int32_t ownPID) {
  for (const auto& app : apps) {
    if (app.pid != ownPID && app.bundleIdentifier == bundleIdentifier) return app.pid;
  }
  return std::nullopt;
}

}  // namespace solvane::platform
