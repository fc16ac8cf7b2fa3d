#include "platform/main_bundle.h"

#include <string>
#include <system_error>

#include "platform/app_launch.h"

namespace solvane::platform {

namespace fs = std::filesystem;

namespace {

bool isAppFolder(const fs::path& bundle) { return bundle.extension() == ".app"; }

// "/lib/solvane": an install's private folder, as it ends whatever the prefix.
const std::string& installedFolderSuffix() {
  static const std::string suffix = "/" + std::string(SOLVANE_INSTALL_PROGRAMS);
  return suffix;
}

}  // namespace

std::optional<fs::path> bundleOfExecutable(const fs::path& executable) {
  fs::path bundle = executable.parent_path().parent_path().parent_path();
  if (isAppFolder(bundle)) return bundle;
  fs::path folder = executable.parent_path();
  if (folder.native().ends_with(installedFolderSuffix())) return folder;
  return std::nullopt;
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

fs::path programFolder(const fs::path& bundle) {
  return isAppFolder(bundle) ? bundle / SOLVANE_BUNDLE_PROGRAMS : bundle;
}

fs::path appProgram(const fs::path& bundle) { return programFolder(bundle) / SOLVANE_APP_PROGRAM; }

fs::path infoDictionaryFile(const fs::path& bundle) {
  return isAppFolder(bundle) ? bundle / SOLVANE_BUNDLE_INFO
                             : bundle / fs::path(SOLVANE_BUNDLE_INFO).filename();
}

bool isBundledApp(std::string_view executable) {
  static const std::string inBundle = "/" + appProgram(SOLVANE_BUNDLE_NAME).string();
  static const std::string installed = installedFolderSuffix() + "/" + SOLVANE_APP_PROGRAM;
  return executable.ends_with(inBundle) || executable.ends_with(installed);
}

}  // namespace solvane::platform
