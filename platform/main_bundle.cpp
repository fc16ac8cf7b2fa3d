#include "platform/main_bundle.h"

#include <system_error>

#include "platform/app_launch.h"

namespace solvane::platform {

namespace fs = std::filesystem;

std::optional<fs::path> bundleOfExecutable(const fs::path& executable) {
  fs::path bundle = executable.parent_path().parent_path().parent_path();
  if (bundle.extension() != ".app") return std::nullopt;
  return bundle;
}

fs::path mainBundleURL() {
  const std::optional<std::string> executable = ownExecutablePath();
  if (!executable) {
    std::error_code error;
    return fs::current_path(error);
  }
  if (std::optional<fs::path> bundle = bundleOfExecutable(*executable)) return *bundle;
  return fs::path(*executable).parent_path();
}

fs::path infoDictionaryFile(const fs::path& bundle) { return bundle / "Contents" / "Info.json"; }

}  // namespace solvane::platform
