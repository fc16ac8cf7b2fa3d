/*
 * Reaches the app through a lock file, a detached process and a session bus signal. The control
 * keeps no state of its own, so one object serves all callers.
 */
#include "platform/app_control.h"

#include <vector>

#include "platform/app_launch.h"
#include "platform/bus_signal.h"
#include "platform/file_lock.h"
#include "platform/main_bundle.h"
#include "platform/running_apps.h"
#include "platform/subprocess.h"

namespace solvane::platform {

namespace {

class LinuxAppControl : public AppControl {
 public:
  bool isServing(const std::filesystem::path& claimFile) override { return FileLock::isHeld(claimFile); }

  bool start(const AppStart& app) override {
    const std::optional<std::string> tool = app.toolPath ? resolvedPath(*app.toolPath) : ownExecutablePath();
    // A bundle decides the matter: when its program cannot be started, the result is false and the
    // desktop entry is not tried.
    if (const std::optional<std::filesystem::path> bundle = tool ? bundleOfExecutable(*tool) : std::nullopt) {
      return startDetached((programFolder(*bundle) / app.program).string(), {});
    }
    const std::optional<std::vector<std::string>> command =
        desktopEntryCommand(app.desktopID, applicationFolders());
    // The first word is the program, the rest its arguments; desktopEntryCommand returns no empty
    // list, so front() is valid.
    if (command) return startDetached(command->front(), {command->begin() + 1, command->end()});
    return false;
  }

  void wake(const WakeSignal& signal) override {
    postSessionSignal(signal.objectPath, signal.interface, signal.member);
  }
};

}  // namespace

AppControl& defaultAppControl() {
  static LinuxAppControl control;
  return control;
}

}  // namespace solvane::platform
