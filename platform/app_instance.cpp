/*
 * Hands back the caller's own id unchanged once isBundledApp accepts the path; a missing path
 * gives none too.
 */
#include "platform/app_instance.h"

#include "platform/main_bundle.h"

namespace solvane::platform {

std::optional<std::string> bundleIdentifierOf(const std::optional<std::string>& executable,
                                              const std::string& appID) {
  if (!executable || !isBundledApp(*executable)) return std::nullopt;
  return appID;
}

}  // namespace solvane::platform
