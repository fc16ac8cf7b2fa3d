// AppControl: the running Solvane app as the mailbox client reaches it from outside. The client asks
// whether an app serves the mailbox, starts one when none does, and wakes it to read its inbox. It
// takes the control as a parameter with the Linux one as the default, so its tests can stand in an
// app that is always there, never there or cannot be started, and count the wake-ups.
//
// Implementations are safe to call from several threads at once: clients on different threads (the
// desktop actions, the tool's MCP server) share the default.
#ifndef SOLVANE_PLATFORM_APP_CONTROL_H_
#define SOLVANE_PLATFORM_APP_CONTROL_H_

#include <filesystem>
#include <optional>
#include <string>

namespace solvane::platform {

// How to find the app's program.
struct AppStart {
  // Where the asking program lies; none means the running executable. When it lies inside a bundle,
  // the app is <program> in the bundle's programs folder.
  std::optional<std::string> toolPath;
  std::string program;
  // Outside a bundle the installed desktop entry "<desktopID>.desktop" starts the app.
  std::string desktopID;
};

// The signal that tells the app to look at its inbox: `interface`.`member` from `objectPath`.
struct WakeSignal {
  std::string objectPath;
  std::string interface;
  std::string member;
};

class AppControl {
 public:
  virtual ~AppControl() = default;
  // Whether an app holds the lock on `claimFile`, that is, runs and answers the mailbox it guards.
  virtual bool isServing(const std::filesystem::path& claimFile) = 0;
  // Starts the app so that it outlives the caller, without waiting for it to come up. False when
  // there is no program to start or it cannot be run.
  virtual bool start(const AppStart& app) = 0;
  // Tells a running app to look at its inbox now. Fire and forget: the app's own timer still finds
  // the command when the signal is lost.
  virtual void wake(const WakeSignal& signal) = 0;
};

// The lock file of the mailbox, the bundle or desktop entry, and a signal on the session bus
// (DBUS_SESSION_BUS_ADDRESS, else the user's standard session bus).
AppControl& defaultAppControl();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_APP_CONTROL_H_
