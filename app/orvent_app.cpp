#include "app/orvent_app.h"

#include <QCoreApplication>

#include "app/app_window.h"
#include "app/awake_model.h"
#include "app/menu_bar_extra.h"
#include "app/schedule_view.h"
#include "app/velk_battery.h"
#include "app/why_view.h"
#include "interface/fenn_theme.h"

namespace solvane {

OrventApp::OrventApp() : model_(AwakeModel::shared()) {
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
}

OrventApp::~OrventApp() = default;

}  // namespace solvane
