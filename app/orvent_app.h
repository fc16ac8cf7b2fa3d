// The menu-bar application value, and the one place where the models meet their views: from the
// composition root (AppServices: the services, the mailbox server, the awake and battery models and the
// tray host) it makes the views that follow the models: the menu-bar extra, whose entries open the why,
// schedule and settings windows (the settings with the update model, made the first time it is needed), the
// warning, welcome and battery alert panels, the battery status item and the session notifications. Its
// controls live in the menu; the app window "Solvane" holds the same entries where no tray shows the icon (it
// opens at start then), for a launcher's activation and, on Wayland, for a left click on the icon. The copy
// that stays running offers the desktop actions on the session bus; a second copy only hands the action it
// was started for over to that one.
#ifndef SOLVANE_APP_ORVENT_APP_H_
#define SOLVANE_APP_ORVENT_APP_H_

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace solvane {

class AppServices;
class AppWindow;
class AwakeModel;
class BatteryAlertPanel;
class BatteryModel;
class BatteryStatusItem;
class DesktopActivation;
class MenuBarExtra;
class MenuWindow;
class SessionNotifier;
class UpdaterModel;
class WarningPanel;
class WelcomePanel;

// The one line on standard error of a desktop copy that finds another desktop copy serving the
// mailbox and quits: "Solvane is already running: this copy asks it to show itself and quits.", or
// with the desktop action it was started for, "... hands it the action <action> and quits."
std::string secondCopyLine(const std::optional<std::string>& launchAction);

class OrventApp {
 public:
  // Needs a QApplication and a root built for a desktop, which outlives the app. `launchAction`: the
  // desktop action a launcher started the app for.
  explicit OrventApp(AppServices& services, const std::optional<std::string>& launchAction = std::nullopt);
  ~OrventApp();
  OrventApp(const OrventApp&) = delete;
  OrventApp& operator=(const OrventApp&) = delete;

  AwakeModel& model() { return model_; }
  MenuBarExtra& extra() { return *extra_; }
  // The window "Solvane" with the menu's entries.
  MenuWindow& window() { return *window_; }
  AppWindow& whyWindow() { return *why_; }
  AppWindow& scheduleWindow() { return *schedule_; }
  AppWindow& settingsWindow() { return *settings_; }
  // Created on first use and kept until the app ends.
  UpdaterModel& updater();

 private:
  BatteryModel& battery();
  QWidget* makeSettings();
  // Shows the app window, with the hint to turn GNOME's AppIndicator extension on where it applies.
  void presentWindow();
  bool appIndicatorOff() const;
  // Runs the hint's "Turn On AppIndicator" off the GUI thread; the hint goes once it succeeded.
  void turnOnAppIndicator();

  AppServices& services_;
  AwakeModel& model_;
  std::unique_ptr<UpdaterModel> updater_;
  std::unique_ptr<AppWindow> why_;
  std::unique_ptr<AppWindow> schedule_;
  std::unique_ptr<AppWindow> settings_;
  std::unique_ptr<MenuWindow> window_;
  std::unique_ptr<MenuBarExtra> extra_;
  std::unique_ptr<WarningPanel> warning_;
  std::unique_ptr<WelcomePanel> welcome_;
  std::unique_ptr<BatteryStatusItem> batteryItem_;
  std::unique_ptr<BatteryAlertPanel> batteryAlerts_;
  std::unique_ptr<SessionNotifier> notifier_;
  std::unique_ptr<DesktopActivation> activation_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_ORVENT_APP_H_
