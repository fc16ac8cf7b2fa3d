// AppServices: the app's one composition root, built once by main for the desktop app and the headless
// app alike. It is handed the system services (AppSystem: the settings store, opened once through the
// guard, the power holds and power sources, the notification service, the clock, running applications,
// the power executor, the login item...) and builds from them the mailbox server and, on a desktop, the
// awake and battery models and the tray host with its watch, handing each its services through its
// constructor. The views are made by the desktop app (OrventApp) from what the root holds; no model or
// view looks a service up itself.
//
// AppSystem::forThisProcess is the one place that reaches for the process's own services (the
// defaults of the platform and engine); tests build the same graph from fakes.
#ifndef SOLVANE_APP_APP_SERVICES_H_
#define SOLVANE_APP_APP_SERVICES_H_

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"
#include "app/battery_icon.h"
#include "core/agent_action.h"
#include "core/date.h"
#include "engine/agent_activity.h"
#include "engine/keep_awake.h"
#include "engine/mailbox.h"
#include "engine/power_executor.h"
#include "interface/pallis_desktop.h"
#include "platform/desktop_notifications.h"
#include "platform/power_holds.h"
#include "platform/power_sources.h"
#include "platform/running_apps.h"

class QSettings;

namespace solvane {

namespace platform {
class TrayHostWatch;
}

class AwakeModel;
class BatteryModel;
class MailboxServer;
class TrayHost;
struct WhySources;

struct AppSystem {
  AppLanguage language = AppLanguage::process();
  std::function<Date()> clock = currentDate;
  // The app's settings, for every reader of them (see settingsAt).
  std::shared_ptr<QSettings> settings;
  // The mailbox the app serves when it holds its claim.
  Mailbox mailbox;
  // What the engine's stop rules read of the machine.
  Observations observations;
  platform::PowerHolds* powerHolds = nullptr;  // outlives the app
  // The engine's and the warning's "Sleep Now" and "Shut Down Now".
  std::function<std::unique_ptr<PowerExecutor>()> powerExecutor;
  // Whether a shutdown now would ask apps to save first: a desktop session manager answers.
  std::function<bool()> shutdownAsksApps;
  std::shared_ptr<const platform::PowerSources> powerSources;
  std::shared_ptr<platform::DesktopNotifications> notifications;
  // The icon notifications carry: an icon theme name or a file:// address.
  std::string notificationIcon;
  // The six engine actions bound to a mailbox client, for the desktop actions; taken anew for each.
  std::function<ActionRegistry()> registry;
  // The bundle identifier of this program; none outside the bundle.
  std::optional<std::string> bundleIdentifier;
  std::function<std::vector<platform::RunningApplication>()> runningApplications;
  std::function<AgentActivity::Sample()> agentStatus;
  std::function<bool()> loginItemEnabled;
  std::function<void(bool)> setLoginItem;  // throws when the login item cannot be changed
  std::function<void()> beep;
  std::function<void()> quit;
  // Whether the machine has a lid, asked once at start-up.
  bool hasLid = false;
  // The timer, the command signal and the inbox's arrivals; tests tick by hand.
  bool watchCommands = true;

  // For the desktop only: whether the desktop's colour scheme is dark (the tray's look), the power
  // settings program, what the why window reads, what the settings tabs take from the desktop, and
  // whether the session is a Wayland one and an XEmbed tray manages the X display.
  std::function<bool()> darkScheme;
  std::function<void()> openBatterySettings;
  std::function<bool()> batterySettingsInstalled;
  std::function<WhySources()> whySources;
  std::function<PallisDesktop()> pallisDesktop;
  bool wayland = false;
  std::function<bool()> xembedTray;
  // Starts the watch that follows the tray host on the session bus (null without a bus); none: no watch,
  // and only an XEmbed tray counts.
  std::function<std::unique_ptr<platform::TrayHostWatch>(std::function<void(bool)> onChange)> trayHostWatch;

  // The process's own: its language, the settings file in the user's configuration folder, the default
  // mailbox, the live observations, logind's and GNOME's power holds, /sys/class/power_supply, the
  // session bus's notification service, the XDG autostart entry, the real power programs. `desktop`:
  // also what only a desktop needs (it takes a QApplication).
  // It first removes the scratch folders that killed copies left in the temporary folder.
  static AppSystem forThisProcess(bool desktop);
  // What forThisProcess would otherwise wait on a bus for, asked on threads of their own: main asks
  // before Qt connects to the display, so the answers come meanwhile.
  struct EarlyAnswers {
    std::future<bool> hasLid;
    // Only on a desktop where LC_TIME leaves the clock open; no future otherwise.
    std::future<std::optional<bool>> desktopShows24Hours;
  };
  static EarlyAnswers askEarly(bool desktop);
  static AppSystem forThisProcess(bool desktop, EarlyAnswers early);
  static void removeStaleScratchFolders();
  // The settings in `file`, an INI file the app owns: a link, a FIFO, a file of another user or a
  // huge one is refused with one line to `log`, and the settings then live in a scratch folder of the
  // temporary folder until the app quits, so the app never waits on the file, reads or writes through a
  // link.
  static std::shared_ptr<QSettings> settingsAt(const std::filesystem::path& file,
                                               const std::function<void(const std::string&)>& log);
};

class AppServices {
 public:
  // Claims the mailbox, on a desktop taking it over from an app without one (see
  // MailboxServer::claimForDesktop), and starts the server; with `desktop` also makes the awake
  // model before the server's first tick, then the tray host and its watch, and applies a forced
  // appearance. Needs a QApplication on a desktop, else a QCoreApplication.
  AppServices(AppSystem system, bool desktop);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  const AppSystem& system() const { return system_; }
  bool desktop() const { return desktop_; }
  MailboxServer& server() { return *server_; }
  // Only on a desktop.
  AwakeModel& awake() { return *awake_; }
  // Made on first use: reading the battery and drawing its icon need not delay the status icon.
  BatteryModel& battery();
  TrayHost& trayHost() { return *trayHost_; }

  // Hands `notification` to the notification service on a worker thread: a service that does not
  // answer costs only that worker its time-out, never the GUI thread.
  std::function<void(const platform::DesktopNotification&)> notifyInBackground() const;

 private:
  // Makes the tray host and starts the watch that follows it, which asks on a thread of its own.
  std::future<std::unique_ptr<platform::TrayHostWatch>> startTrayHostWatch();
  // Whether an XEmbed tray shows the icons, asked when called: only an X11 app's icon docks there.
  std::function<bool()> xembedTray() const;

  AppSystem system_;
  bool desktop_;
  std::unique_ptr<MailboxServer> server_;
  std::unique_ptr<AwakeModel> awake_;
  std::unique_ptr<TrayHost> trayHost_;
  std::unique_ptr<platform::TrayHostWatch> trayWatch_;
  std::unique_ptr<BatteryModel> battery_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_APP_SERVICES_H_
