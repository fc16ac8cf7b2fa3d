#include "app/orvent_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <cstdio>

#include "app/app_icon.h"
#include "app/app_info.h"
#include "app/app_services.h"
#include "app/awake_model.h"
#include "app/desktop_activation.h"
#include "app/mailbox_server.h"
#include "app/panels/battery_alert_panel.h"
#include "app/panels/warning_panel.h"
#include "app/panels/welcome_panel.h"
#include "app/settings/general_settings.h"
#include "app/tray/battery_status_item.h"
#include "app/tray/menu_bar_extra.h"
#include "app/tray/session_notifier.h"
#include "app/tray/tray_host.h"
#include "app/velk_battery.h"
#include "app/windows/app_window.h"
#include "app/windows/menu_window.h"
#include "app/windows/schedule_view.h"
#include "app/windows/why_view.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"
#include "interface/pallis_settings_view.h"
#include "interface/updater_model.h"
#include "platform/gnome_extensions.h"

namespace solvane {

std::string secondCopyLine(const std::optional<std::string>& launchAction) {
  return "Solvane is already running: this copy " +
         (launchAction ? "hands it the action " + *launchAction : std::string("asks it to show itself")) +
         " and quits.";
}

OrventApp::OrventApp(AppServices& services, const std::optional<std::string>& launchAction)
    : services_(services), model_(services.awake()) {
  const AppSystem& system = services_.system();
  TrayHost& host = services_.trayHost();
  auto openSettings = [this] { settings_->open(); };
  why_ = std::make_unique<AppWindow>(
      [this, sources = system.whySources] { return new WhyView(model_, sources); }, openSettings);
  schedule_ = std::make_unique<AppWindow>([this] { return new ScheduleView(model_); }, openSettings);
  settings_ = std::make_unique<AppWindow>([this] { return makeSettings(); }, openSettings);
  MenuPlatform platform;
  platform.openWhy = [this] { why_->open(); };
  platform.openSchedule = [this] { schedule_->open(); };
  platform.openSettings = openSettings;
  platform.terminate = system.quit;
  // The status icon first, so it registers with the tray host before the rest is built. The tray
  // symbol reads on either kind of panel; the scheme only picks which of its two colours is the ink.
  extra_ = std::make_unique<MenuBarExtra>(
      model_, host, platform, [this] { return battery().line(); }, system.darkScheme);
  // Every window's icon, set before the first window is made; drawn at each size, it need not delay the
  // status icon.
  QApplication::setWindowIcon(appIcon());
  window_ = std::make_unique<MenuWindow>(model_, std::move(platform), [this] { return battery().line(); });
  QObject::connect(&battery(), &BatteryModel::changed, extra_.get(), &MenuBarExtra::checkBattery,
                   Qt::QueuedConnection);
  QObject::connect(&battery(), &BatteryModel::changed, window_.get(), &MenuWindow::scheduleUpdate);
  WarningAttention attention;
  attention.wayland = host.wayland();
  // A native Wayland window cannot keep itself above others (an Xwayland one can), and without a tray
  // nothing of the app's may be in sight: a notification says it too.
  const bool nativeWayland =
      attention.wayland && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  attention.notify = [notify = services_.notifyInBackground(), nativeWayland,
                      &host](const platform::DesktopNotification& notification) {
    if (nativeWayland || !host.present()) notify(notification);
  };
  attention.icon = system.notificationIcon;
  warning_ = std::make_unique<WarningPanel>(model_, attention);
  welcome_ = std::make_unique<WelcomePanel>(
      model_, WelcomeDesktop{.wayland = host.wayland(),
                             .home =
                                 [this, &host] {
                                   if (host.present()) return WelcomeHome::tray;
                                   return appIndicatorOff() ? WelcomeHome::windowUntilAppIndicator
                                                            : WelcomeHome::window;
                                 },
                             .appWindow = [this]() -> QWidget* { return window_.get(); }});
  batteryItem_ = std::make_unique<BatteryStatusItem>(battery(), host, [&host] { return host.present(); });
  batteryAlerts_ = std::make_unique<BatteryAlertPanel>(battery(), host.wayland());

  // The bus name belongs to the copy that stays, never to one about to quit.
  if (model_.quitsAsSecondCopy()) {
    // A copy that did not answer through the mailbox would leave a call on the bus waiting as well.
    if (services_.server().notHandedOver()) return;
    // Started again from a launcher: the running copy shows itself.
    if (launchAction) {
      handOverDesktopAction(*launchAction);
    } else {
      handOverActivation();
    }
    return;
  }
  host.setOpenWindow([this] { presentWindow(); });
  // A host that comes later gets the battery icon too; one that goes leaves the window in its place.
  QObject::connect(&host, &TrayHost::changed, batteryItem_.get(), &BatteryStatusItem::update);
  QObject::connect(&host, &TrayHost::changed, window_.get(), [this](bool present) {
    if (!present) {
      presentWindow();
    } else {
      window_->setHint(std::nullopt, "", {});  // the icon is there now
    }
  });
  notifier_ = std::make_unique<SessionNotifier>(model_, *system.notifications, system.notificationIcon,
                                                [&host] { return host.present(); });
  if (!host.present() && !launchAction) presentWindow();
  activation_ =
      std::make_unique<DesktopActivation>(DesktopActivationSystem{.language = system.language,
                                                                  .registry = system.registry,
                                                                  .notifications = system.notifications.get(),
                                                                  .notificationIcon = system.notificationIcon,
                                                                  .wayland = host.wayland()});
  activation_->setOnActivate([this] { presentWindow(); });
  // The engine changes (and the notifier hears it) before the action's answer reaches its worker.
  notifier_->setAnsweredElsewhere([this] { return activation_->performing(); });
  activation_->offer();
  if (launchAction) activation_->activateLaunchAction(*launchAction);
}

OrventApp::~OrventApp() { services_.trayHost().setOpenWindow({}); }

bool OrventApp::appIndicatorOff() const {
  // Stock GNOME has the tray one switch away when the AppIndicator extension is installed.
  return platform::gnomeExtensionState(platform::kAppIndicatorExtension) ==
         platform::ExtensionState::disabled;
}

void OrventApp::presentWindow() {
  const bool offer = !services_.trayHost().present() && appIndicatorOff();
  const AppLanguage& L = model_.language();
  std::optional<std::string> hint;
  if (offer) {
    hint = L("Turning on GNOME's AppIndicator extension puts Solvane in the top bar.",
             "Bật tiện ích AppIndicator của GNOME để Solvane hiện trên thanh trên cùng.");
  }
  window_->setHint(hint, L("Turn On AppIndicator", "Bật AppIndicator"), [this] { turnOnAppIndicator(); });
  window_->present();
}

void OrventApp::turnOnAppIndicator() {
  // The program waits on the shell; the window must not. A failure leaves the hint up.
  QThreadPool::globalInstance()->start([window = QPointer<MenuWindow>(window_.get())] {
    const bool on = platform::enableGnomeExtension(platform::kAppIndicatorExtension);
    QMetaObject::invokeMethod(qApp, [window, on] {
      if (on) {
        if (window) window->setHint(std::nullopt, "", {});
        return;
      }
      PallisLog::write(
          std::string("Solvane could not turn on GNOME's AppIndicator extension: gnome-extensions enable ") +
              platform::kAppIndicatorExtension + " failed.",
          VelkInfo::appID);
    });
  });
}

BatteryModel& OrventApp::battery() { return services_.battery(); }

UpdaterModel& OrventApp::updater() {
  if (!updater_) updater_ = std::make_unique<UpdaterModel>();
  return *updater_;
}

QWidget* OrventApp::makeSettings() {
  const AppSystem& system = services_.system();
  return new PallisSettingsView(
      AppInfo::pallis(), updater(),
      [this] {
        return new GeneralSettings(model_, battery(), [this] { return services_.trayHost().present(); });
      },
      system.pallisDesktop());
}

}  // namespace solvane
