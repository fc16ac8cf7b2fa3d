/*
 * Decides whether the app runs without a desktop and which Qt platform it prefers, and then runs
 * the desktopless app. That app first steps aside if it is a second copy. Otherwise it offers the
 * desktop actions on the bus, turns the server's warnings into notifications whose buttons act on
 * the schedule, and answers a plain activation by trying to start a desktop copy. The services it
 * is given must outlive it, since it and its notification answers hold references to them.
 */
#include "app/headless_app.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/app_services.h"
#include "app/awake_model.h"
#include "app/desktop_activation.h"
#include "app/mailbox_server.h"
#include "app/warning_notification.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"
#include "platform/app_launch.h"
#include "platform/subprocess.h"
#include "platform/user_environment.h"

namespace solvane {

namespace {

// Qt reads QT_QPA_PLATFORM as a list of platforms tried in turn, each with options after a colon.
bool onlyDisplayPlatforms(std::string_view list) {
  size_t start = 0;
  // With "xcb;wayland" the entries end at 3 and 11, so start goes 0, 4, 12 and the loop stops past
  // the size of 11. The comparison includes the size itself so that an empty last entry is visited
  // too.
  while (start <= list.size()) {
    size_t end = std::min(list.find(';', start), list.size());
    std::string_view entry = list.substr(start, end - start);
    const std::string_view name = entry.substr(0, entry.find(':'));
    // Empty entries are skipped, so an empty list counts as display platforms only. One other
    // name, as in "offscreen;xcb", is enough for false.
    if (!name.empty() && name != "xcb" && !name.starts_with("wayland")) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> headlessReason(const std::vector<std::string>& arguments,
                                          const std::optional<std::string>& qtPlatform,
                                          const std::function<std::optional<std::string>()>& missingDisplay) {
  // The explicit flag wins over everything else, even where a display is available.
  if (std::find(arguments.begin(), arguments.end(), "--headless") != arguments.end()) return "--headless";
  // A platform such as offscreen needs no display, so a missing one is no reason to go headless.
  if (qtPlatform && !onlyDisplayPlatforms(*qtPlatform)) return std::nullopt;
  return missingDisplay();
}

std::optional<std::string> chosenDisplayPlatform(const std::optional<std::string>& qtPlatform,
                                                 const std::optional<std::string>& currentDesktop,
                                                 const std::optional<std::string>& waylandDisplay,
                                                 const std::optional<std::string>& x11Display) {
  auto set = [](const std::optional<std::string>& value) { return value && !value->empty(); };
  // A choice is made only where both display servers are on offer and the user has not named a
  // platform; an empty variable counts as unset.
  if (set(qtPlatform) || !set(waylandDisplay) || !set(x11Display) || !currentDesktop) return std::nullopt;
  std::string_view desktops = *currentDesktop;
  // The variable is a colon-separated list: "ubuntu:GNOME" first gives "ubuntu", then drops seven
  // characters and matches "GNOME". Entries are compared whole, so "GNOME-Classic" alone does not
  // match.
  while (!desktops.empty()) {
    const size_t end = std::min(desktops.find(':'), desktops.size());
    if (desktops.substr(0, end) == "GNOME") return "xcb;wayland";
    // The last entry has no colon after it, so the length is capped to stay within the view.
    desktops.remove_prefix(std::min(end + 1, desktops.size()));
  }
  return std::nullopt;
}

std::string headlessLine(const std::string& reason) {
  return "Solvane runs without a desktop (" + reason +
         "): no tray icon or windows; it serves agents through the solvane tool.";
}

HeadlessApp::HeadlessApp(AppServices& services, const std::string& reason,
                         const std::optional<std::string>& launchAction)
    : services_(services) {
  // The bus name belongs to the copy that stays, never to one about to quit.
  if (services.server().quitsAsSecondCopy()) {
    std::fputs(secondCopyLine().c_str(), stderr);
    if (launchAction) handOverDesktopAction(*launchAction);
    return;
  }
  PallisLog::write(headlessLine(reason), VelkInfo::appID);
  const AppSystem& system = services.system();
  activation_ =
      std::make_unique<DesktopActivation>(DesktopActivationSystem{.language = system.language,
                                                                  .registry = system.registry,
                                                                  .notifications = system.notifications.get(),
                                                                  .notificationIcon = system.notificationIcon,
                                                                  .desktop = false});
  // Set before the name is offered, because a call may arrive as soon as the bus knows it.
  activation_->setOnActivate([this] { startDesktopCopy(); });
  activation_->offer();
  if (launchAction) activation_->activateLaunchAction(*launchAction);
  MailboxServer& server = services.server();
  // The connection comes before the look back at a logged warning, so a warning is caught whether
  // it was logged earlier or comes later.
  QObject::connect(&server, &MailboxServer::warningLogged, &receiver_,
                   [this](PowerAction action, Date at) { notifyWarning(action, at); });
  // The server's first tick, made before this app, may have warned already.
  const std::optional<PowerSchedule>& logged = server.loggedWarning();
  // A warning already overtaken by a changed schedule or by the time is not announced late.
  if (logged && warningStands(*logged, server.engine().upcoming(), system.clock()))
    notifyWarning(logged->action, logged->at);
}

HeadlessApp::~HeadlessApp() = default;

void HeadlessApp::notifyWarning(PowerAction action, Date at) {
  const AppSystem& system = services_.system();
  // The answer may come long after this method has returned, so it holds its own copy of the
  // announced schedule and is checked against that one, not against whatever is scheduled by then.
  auto answer = [&services = services_, announced = PowerSchedule{action, at}](WarningButton button) {
    const AppSystem& system = services.system();
    // An answer that had no effect leaves no line in the log.
    if (!answerWarning(services.server().engine(), announced, button, system.clock(), system.powerExecutor))
      return;
    const std::string verb = announced.action == PowerAction::shutdown ? "shut down" : "sleep";
    PallisLog::write(button == WarningButton::now
                         ? "The warning's notification asked to " + verb + " now."
                         : "The warning's notification cancelled the scheduled " + verb + ".",
                     VelkInfo::appID);
  };
  // Off this thread, as the desktop app sends it: a service that does not answer costs a worker its
  // time-out. Without a bus or a service it goes nowhere, and the log has the warning.
  services_.notifyInBackground()(warningNotification(action, at, system.clock(), system.language,
                                                     system.notificationIcon, &receiver_, answer));
}

void HeadlessApp::startDesktopCopy() {
  const auto now = std::chrono::steady_clock::now();
  // Repeated clicks while a started copy is still coming up must not start more of them.
  if (lastStart_ && now - *lastStart_ < kStartAgainAfter) return;
  // Read again for each request, since the desktop may have come up after this process started,
  // and its own environment would not show that.
  const std::optional<std::vector<std::string>> environment = platform::userManagerEnvironment();
  const auto desktop = environment ? platform::desktopVariables(*environment) : std::nullopt;
  // Leaving here does not set the start time, so the next request may try again at once.
  if (!desktop) {
    PallisLog::write(
        "Solvane was asked to show itself, but the user's service manager names no desktop to show "
        "it on; it keeps running without a desktop.",
        VelkInfo::appID);
    return;
  }
  const std::optional<std::string> program = platform::ownExecutablePath();
  // Recorded before the attempt, so a failed start also holds off the next one.
  lastStart_ = now;
  // The desktop's variables go to the new process, which would otherwise not know which display to
  // use.
  if (!program || !platform::startDetached(*program, {}, *desktop)) {
    PallisLog::write(
        "Solvane was asked to show itself on the desktop that has come up, but its desktop app could "
        "not be started; it keeps running without a desktop.",
        VelkInfo::appID);
    return;
  }
  PallisLog::write(
      "Solvane was asked to show itself on the desktop that has come up: its desktop app starts there "
      "and takes over.",
      VelkInfo::appID);
}

}  // namespace solvane
