// The app where no desktop runs (an SSH session, a server, a container), or where `--headless` asks
// for it, say on a machine whose desktop belongs to someone else. It is the mailbox server, and with it
// the engine, mailbox, state file and power holds exactly as on a desktop; there is no tray icon,
// window, panel or model for one, and what a screen would show goes to the log. Where a session bus runs, the
// desktop actions are offered on it as the desktop app offers them, and the one-minute warning goes out as
// the desktop app's notification as well as to the log, with "Sleep Now" / "Shut Down Now" and "Cancel"
// where the notification service shows buttons.
//
// A plain activation on the bus (a launcher's click, the desktop's autostart of a D-Bus activatable
// entry) means a desktop has come up since the app started: the app starts its desktop copy there, with
// the display the user's service manager names, and that copy takes the mailbox over from it.
//
// The choice is made before Qt starts: Qt ends the process when the display it picked cannot be
// reached, so the app asks first and then runs as a core application, which loads no platform.
#ifndef SOLVANE_APP_HEADLESS_APP_H_
#define SOLVANE_APP_HEADLESS_APP_H_

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "engine/keep_awake.h"

namespace solvane {

class AppServices;
class DesktopActivation;

// Why the app runs without a desktop, for its one line; none when it runs with one. "--headless"
// among the arguments asks for it. Otherwise it is headless when `missingDisplay` (asked only then)
// finds no display and Qt would need one: QT_QPA_PLATFORM (`qtPlatform`) is unset, empty, or names
// only platforms that draw through an X server or a Wayland compositor. A platform that needs no
// display ("offscreen", as tests run the app) is left to Qt.
std::optional<std::string> headlessReason(const std::vector<std::string>& arguments,
                                          const std::optional<std::string>& qtPlatform,
                                          const std::function<std::optional<std::string>()>& missingDisplay);

// The display platform the app asks Qt for where nothing else chose one: "xcb;wayland" (Xwayland, else
// Wayland) on a GNOME Wayland session with an X display, none elsewhere or when QT_QPA_PLATFORM is set.
// GNOME's compositor places every new Wayland window itself, from the screen's left edge, and gives a
// Wayland client no way to centre its windows or keep its panels off its window; it honours the place
// an X11 window asks for. `currentDesktop`: XDG_CURRENT_DESKTOP, a colon-separated list.
std::optional<std::string> chosenDisplayPlatform(const std::optional<std::string>& qtPlatform,
                                                 const std::optional<std::string>& currentDesktop,
                                                 const std::optional<std::string>& waylandDisplay,
                                                 const std::optional<std::string>& x11Display);

// "Solvane runs without a desktop (<reason>): no tray icon or windows; it serves agents through the
// solvane tool." Printed at start and written to the log.
std::string headlessLine(const std::string& reason);

class HeadlessApp {
 public:
  // Needs a QCoreApplication and a root built without a desktop, which outlives the app; nothing here makes a
  // widget or touches the GUI. `reason`: from headlessReason, for the log; `launchAction`: the desktop
  // action a launcher started the app for.
  HeadlessApp(AppServices& services, const std::string& reason,
              const std::optional<std::string>& launchAction = std::nullopt);
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

 private:
  // Starts the desktop copy, once in a while at most: a copy that finds the display unreachable runs
  // without a desktop and, as a second copy, activates this app again.
  void startDesktopCopy();
  static constexpr std::chrono::seconds kStartAgainAfter{30};
  // Sends the warning the server wrote to the log as a notification.
  void notifyWarning(PowerAction action, Date at);

  std::optional<std::chrono::steady_clock::time_point> lastStart_;
  AppServices& services_;
  std::unique_ptr<DesktopActivation> activation_;
  // What the warnings' buttons reach, on the main thread; gone with the app, so a click after it does
  // nothing.
  QObject receiver_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_HEADLESS_APP_H_
