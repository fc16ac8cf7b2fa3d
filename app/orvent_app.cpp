#include "app/orvent_app.h"

#include <QCoreApplication>

#include "app/app_info.h"
#include "app/app_window.h"
#include "app/awake_model.h"
#include "app/desktop_activation.h"
#include "app/desktop_scheme.h"
#include "app/general_settings.h"
#include "app/menu_bar_extra.h"
#include "app/schedule_view.h"
#include "app/velk_battery.h"
#include "app/why_view.h"
#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"
#include "interface/pallis_settings_view.h"
#include "interface/updater_model.h"

namespace solvane {

OrventApp::OrventApp(const std::optional<std::string>& launchAction) : model_(AwakeModel::shared()) {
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
  // The tray symbol reads on either kind of panel; the scheme only picks which of its two colours is
  // the ink.
  extra_ = std::make_unique<MenuBarExtra>(
      model_, std::move(platform), [this] { return battery_->line(); }, desktopSchemeIsDark);
  QObject::connect(battery_, &BatteryModel::changed, extra_.get(), &MenuBarExtra::checkBattery,
                   Qt::QueuedConnection);

  // The bus name belongs to the copy that stays, never to one about to quit.
  if (model_.quitsAsSecondCopy()) {
    if (launchAction) handOverDesktopAction(*launchAction);
    return;
  }
  activation_ = std::make_unique<DesktopActivation>(DesktopActivationSystem::live());
  activation_->offer();
  if (launchAction) {
    try {
      activation_->activate(*launchAction, {});
    } catch (const ActionError& error) {
      PallisLog::write("Desktop action " + *launchAction + " refused: " + error.message(), VelkInfo::appID);
    }
  }
}

OrventApp::~OrventApp() = default;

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
