#include "app/orvent_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

#include "app/app_icon.h"
#include "app/app_info.h"
#include "app/awake_model.h"
#include "app/desktop_activation.h"
#include "app/desktop_scheme.h"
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
#include "interface/fenn_theme.h"
#include "interface/pallis_settings_view.h"
#include "interface/updater_model.h"
#include "platform/desktop_notifications.h"
#include "platform/gnome_extensions.h"
#include "platform/tray_host_watch.h"

namespace solvane {

namespace {

WarningAttention warningAttention() {
  WarningAttention attention;
  attention.wayland = TrayHost::shared().wayland();
  // A native Wayland window cannot keep itself above others; an Xwayland one can.
  if (attention.wayland && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    attention.notify = deliverInBackground;
    attention.icon = ownIconReference();
  }
  return attention;
}

}  // namespace

OrventApp::OrventApp(const std::optional<std::string>& launchAction, std::function<bool()> xembedTray)
    : model_(AwakeModel::shared()) {
  // Where the app shows itself, known before the first icon is made (see TrayHost): the battery icon is
  // one.
  TrayHost& host = TrayHost::shared();
  host.setWayland(waylandSession());
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  auto xembed = [x11, xembedTray = std::move(xembedTray)] { return x11 && xembedTray && xembedTray(); };
  trayWatch_ = platform::TrayHostWatch::start([xembed](bool present) {
    QMetaObject::invokeMethod(
        &TrayHost::shared(), [xembed, present] { TrayHost::shared().setPresent(present || xembed()); },
        Qt::QueuedConnection);
  });
  host.setPresent((trayWatch_ && trayWatch_->hostPresent()) || xembed());

  FennAppearance::applyOverride();
  // After the override, so the battery icon is first drawn for the tray's forced look.
  battery_ = &BatteryModel::shared();
  auto openSettings = [this] { settings_->open(); };
  why_ = std::make_unique<AppWindow>([this] { return new WhyView(model_); }, openSettings);
  schedule_ = std::make_unique<AppWindow>([this] { return new ScheduleView(model_); }, openSettings);
  settings_ = std::make_unique<AppWindow>([this] { return makeSettings(); }, openSettings);
  MenuPlatform platform;
  platform.openWhy = [this] { why_->open(); };
  platform.openSchedule = [this] { schedule_->open(); };
  platform.openSettings = openSettings;
  platform.terminate = [] { QCoreApplication::quit(); };
  window_ = std::make_unique<MenuWindow>(model_, platform, [this] { return battery_->line(); });
  // The tray symbol reads on either kind of panel; the scheme only picks which of its two colours is
  // the ink.
  extra_ = std::make_unique<MenuBarExtra>(
      model_, std::move(platform), [this] { return battery_->line(); }, desktopSchemeIsDark);
  QObject::connect(battery_, &BatteryModel::changed, extra_.get(), &MenuBarExtra::checkBattery,
                   Qt::QueuedConnection);
  QObject::connect(battery_, &BatteryModel::changed, window_.get(), &MenuWindow::scheduleUpdate);
  warning_ = std::make_unique<WarningPanel>(model_, warningAttention());
  welcome_ = std::make_unique<WelcomePanel>(model_);
  batteryItem_ = std::make_unique<BatteryStatusItem>(*battery_, [] { return TrayHost::shared().present(); });
  batteryAlerts_ = std::make_unique<BatteryAlertPanel>(*battery_);

  // The bus name belongs to the copy that stays, never to one about to quit.
  if (model_.quitsAsSecondCopy()) {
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
  notifier_ =
      std::make_unique<SessionNotifier>(model_, platform::defaultDesktopNotifications(), ownIconReference(),
                                        [] { return TrayHost::shared().present(); });
  if (!host.present() && !launchAction) presentWindow();
  activation_ = std::make_unique<DesktopActivation>(DesktopActivationSystem::live());
  activation_->setOnActivate([this] { presentWindow(); });
  activation_->offer();
  if (launchAction) activation_->activateLaunchAction(*launchAction);
}

OrventApp::~OrventApp() {
  // Its callback posts to the tray state; no call may follow the app.
  trayWatch_.reset();
  TrayHost::shared().setOpenWindow({});
}

void OrventApp::presentWindow() {
  // Stock GNOME has the tray one switch away when the AppIndicator extension is installed.
  const bool offer =
      !TrayHost::shared().present() &&
      platform::gnomeExtensionState(platform::kAppIndicatorExtension) == platform::ExtensionState::disabled;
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

UpdaterModel& OrventApp::updater() {
  if (!updater_) updater_ = std::make_unique<UpdaterModel>();
  return *updater_;
}

QWidget* OrventApp::makeSettings() {
  return new PallisSettingsView(
      AppInfo::pallis(), updater(), [this] { return new GeneralSettings(model_, *battery_); },
      PallisDesktop::live());
}

}  // namespace solvane
