#include "app/orvent_app.h"

#include <QCoreApplication>

#include "app/app_window.h"
#include "app/awake_model.h"
#include "app/desktop_activation.h"
#include "app/menu_bar_extra.h"
#include "app/schedule_view.h"
#include "app/velk_battery.h"
#include "app/why_view.h"
#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"

namespace solvane {

OrventApp::OrventApp(const std::optional<std::string>& launchAction) : model_(AwakeModel::shared()) {
  FennAppearance::applyOverride();
  // After the override, so the battery icon is first drawn for the tray's forced look.
  battery_ = &BatteryModel::shared();
  why_ = std::make_unique<AppWindow>([this] { return new WhyView(model_); });
  schedule_ = std::make_unique<AppWindow>([this] { return new ScheduleView(model_); });
  // The settings are not part of this app yet: their entry stays disabled until they are.
  MenuPlatform platform;
  platform.openWhy = [this] { why_->open(); };
  platform.openSchedule = [this] { schedule_->open(); };
  platform.terminate = [] { QCoreApplication::quit(); };
  extra_ = std::make_unique<MenuBarExtra>(model_, std::move(platform), [this] { return battery_->line(); });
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

}  // namespace solvane
