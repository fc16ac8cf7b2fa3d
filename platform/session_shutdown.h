// Shutting the computer down the way the desktop does, so that apps are asked to save and may object.
// Where a desktop session manager answers on the session bus (GNOME and the desktops that serve its
// interface, KDE Plasma, Xfce), the shutdown goes through it: it ends the session first, asking each
// app, and only then powers off. Only where none answers (no desktop, an SSH login, a bare
// compositor) is logind asked to power off at once.
//
// Each call opens its own connections and waits a bounded time for each answer.
#ifndef SOLVANE_PLATFORM_SESSION_SHUTDOWN_H_
#define SOLVANE_PLATFORM_SESSION_SHUTDOWN_H_

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace solvane::platform {

// The buses to ask; none means the process's own (DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS when set). Tests hand in private buses.
struct ShutdownBuses {
  std::optional<std::string> session;
  std::optional<std::string> system;
  // How long a session manager may take to take the request. GNOME answers only once the session
  // has ended or the user kept it, so a call still unanswered then counts as taken.
  std::chrono::milliseconds answerWithin{3000};
};

// Who took the shutdown.
struct ShutdownHandler {
  // In a sentence's words: "GNOME's session manager", "logind".
  std::string name;
  // Whether apps are asked to save first: false for logind.
  bool asksApps = false;
};

// A refused shutdown, in one sentence that ends with a full stop, e.g. "KDE Plasma's session manager
// refused to shut down: Logout has been locked down."
class ShutdownRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The session manager that would take a shutdown now; none where only logind would.
std::optional<ShutdownHandler> sessionManager(const ShutdownBuses& buses = {});

// Asks the session manager, else logind, to shut down, and returns who took it. With a session manager
// the computer goes down later, once every app has agreed; an app may still hold it back. Throws
// ShutdownRefused when the handler refuses or cannot be reached.
ShutdownHandler requestShutdown(const ShutdownBuses& buses = {});

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_SESSION_SHUTDOWN_H_
