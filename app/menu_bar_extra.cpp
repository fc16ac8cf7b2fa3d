#include "app/menu_bar_extra.h"

#include <QSystemTrayIcon>
#include <cstdio>

#include "app/awake_model.h"
#include "interface/symbol_icons.h"

namespace solvane {

MenuBarExtra::MenuBarExtra(AwakeModel& model, MenuPlatform platform, BatteryLine batteryLine, QObject* parent)
    : QObject(parent),
      model_(model),
      platform_(std::move(platform)),
      batteryLine_(std::move(batteryLine)),
      menu_(std::make_unique<QMenu>()) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(this);
    tray_->setContextMenu(menu_.get());
  } else {
    std::fputs("Solvane: no system tray is available; running without the menu-bar icon.\n", stderr);
  }
  connect(&model_, &AwakeModel::changed, this, &MenuBarExtra::scheduleRebuild);
  rebuild();
  if (tray_) tray_->show();
}

MenuBarExtra::~MenuBarExtra() = default;

std::string MenuBarExtra::accessibilityLabel() const {
  const AppLanguage& L = model_.language();
  return model_.isAwake() ? L("Solvane: keeping the computer awake", "Solvane: đang giữ máy thức")
                          : L("Solvane: off", "Solvane: tắt");
}

void MenuBarExtra::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(this, &MenuBarExtra::rebuild, Qt::QueuedConnection);
}

void MenuBarExtra::checkBattery() {
  if (batteryLine_ && batteryLine_() != shownBatteryLine_) scheduleRebuild();
}

void MenuBarExtra::rebuild() {
  rebuildPending_ = false;
  shownBatteryLine_ = batteryLine_ ? batteryLine_() : std::nullopt;
  buildMenuContent(*menu_, model_, shownBatteryLine_, platform_);
  if (tray_) {
    tray_->setIcon(symbolIcon(model_.menuSymbol()));
    tray_->setToolTip(QString::fromStdString(accessibilityLabel()));
  }
}

}  // namespace solvane
