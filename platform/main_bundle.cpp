#include "platform/main_bundle.h"

#include <string>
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

fs::path programFolder(const fs::path& bundle) { return bundle / SOLVANE_BUNDLE_PROGRAMS; }

fs::path appProgram(const fs::path& bundle) { return programFolder(bundle) / SOLVANE_APP_PROGRAM; }

fs::path infoDictionaryFile(const fs::path& bundle) { return bundle / SOLVANE_BUNDLE_INFO; }

bool isBundledApp(std::string_view executable) {
  static const std::string suffix = "/" + appProgram(SOLVANE_BUNDLE_NAME).string();
  return executable.ends_with(suffix);
}

}  // namespace solvane::platform
