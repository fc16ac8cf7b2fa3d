#include "app/orvent_app.h"

#include <QCoreApplication>

#include "app/awake_model.h"
#include "app/battery_line.h"
#include "app/menu_bar_extra.h"
#include "battery/battery_reader.h"
#include "interface/fenn_theme.h"

namespace solvane {

OrventApp::OrventApp() : model_(AwakeModel::shared()) {
  FennAppearance::applyOverride();
  // The why and schedule windows and the settings are not part of this app yet: their entries stay
  // disabled until they are.
  MenuPlatform platform;
  platform.terminate = [] { QCoreApplication::quit(); };
  extra_ = std::make_unique<MenuBarExtra>(model_, std::move(platform), [this] {
    return batteryLine(BatteryReader::current(), model_.language());
  });
}

OrventApp::~OrventApp() = default;

}  // namespace solvane
