// The menu-bar extra: the tray icon whose symbol follows the awake model, with the menu built from
// the models. The menu is rebuilt on the next turn of the event loop after a model change, so an
// entry's own action never tears down the menu it is running from. Where the desktop offers no tray,
// the app says so once and runs on without the icon: the engine, timer and mailbox work all the same.
// Until the battery model exists, the battery row comes from a plain reading of the battery.
#ifndef SOLVANE_APP_MENU_BAR_EXTRA_H_
#define SOLVANE_APP_MENU_BAR_EXTRA_H_

#include <QMenu>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/menu_content.h"

class QSystemTrayIcon;

namespace solvane {

class AwakeModel;

class MenuBarExtra : public QObject {
 public:
  // The battery row, read anew at each rebuild; none on a machine without a battery.
  using BatteryLine = std::function<std::optional<std::string>()>;

  MenuBarExtra(AwakeModel& model, MenuPlatform platform, BatteryLine batteryLine = {}, QObject* parent = nullptr);
  ~MenuBarExtra() override;

  QMenu& menu() { return *menu_; }
  // Null where no tray is available.
  QSystemTrayIcon* tray() const { return tray_; }
  // The icon's spoken label: "Solvane: keeping the computer awake" or "Solvane: off".
  std::string accessibilityLabel() const;

  // Rebuilds the menu and the icon from the models now.
  void rebuild();
  // Called on each battery reading: schedules a rebuild only when the battery row reads differently
  // from the one shown, so an idle app does not redo the whole menu (and rebuilding closes an open one).
  void checkBattery();

 private:
  void scheduleRebuild();

  AwakeModel& model_;
  MenuPlatform platform_;
  BatteryLine batteryLine_;
  std::optional<std::string> shownBatteryLine_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
  bool rebuildPending_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_MENU_BAR_EXTRA_H_
