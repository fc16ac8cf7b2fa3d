// The optional battery status item: a second tray icon beside the app's own, drawn from the battery
// model's reading in the tray's look, with a small information menu. It follows the model: shown while
// the "show icon" setting is on, the machine has a battery and a tray host is there; and the tray's
// look, which changes with the application's palette.
#ifndef SOLVANE_APP_TRAY_BATTERY_STATUS_ITEM_H_
#define SOLVANE_APP_TRAY_BATTERY_STATUS_ITEM_H_

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

#include "app/tray/tray_icon.h"
#include "app/velk_battery.h"

class QMenu;

namespace solvane {

class TrayHost;

// A menu entry that runs a function when chosen.
class ClosureMenuItem : public QAction {
 public:
  ClosureMenuItem(const QString& title, std::function<void()> run, QObject* parent = nullptr);

  void fire();

  std::function<void()> run;
};

class BatteryStatusItem : public QObject {
 public:
  // `trayAvailable`: whether the desktop has a tray to put the item in, asked at each update; `host`, which
  // outlives the item, says when one comes.
  BatteryStatusItem(BatteryModel& model, TrayHost& host, std::function<bool()> trayAvailable,
                    QObject* parent = nullptr);
  ~BatteryStatusItem() override;

  // The tray icon while it is shown, with its current menu (the one a left click opens; the tray host
  // shows a copy on a right click).
  QSystemTrayIcon* tray() const { return icon_ ? icon_->tray() : nullptr; }
  TrayIcon* icon() const { return icon_; }
  QMenu* menu() const { return icon_ ? icon_->menu() : nullptr; }

  // Shows, updates or removes the item and rebuilds its menu; the model's changes and a tray host
  // that comes or goes call it.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BatteryModel& model_;
  TrayHost& host_;
  std::function<bool()> trayAvailable_;
  QPointer<TrayIcon> icon_;
  // The look the icon was drawn in.
  std::optional<TrayLook> shownLook_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_BATTERY_STATUS_ITEM_H_
