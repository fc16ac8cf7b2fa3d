// The menu-bar extra: the app's status icon in the tray (a TrayIcon), whose symbol follows the awake
// model, with the menu built from the models; the tray host's copy of the menu shows no shortcuts, as
// the host draws it and the app gets no keys.
//
// A model change, or a battery reading that changes the battery row, updates the menu's entries in
// place on the next turn of the event loop (so an entry's own action never tears down the menu it is
// running from); the menu is built anew only when its set of entries changes, and never while it is
// open: then it is built when it is next about to show. The symbol's pixmaps are drawn anew when the
// desktop's scheme changes, which reaches the app as a change of the application's palette. Where the
// desktop offers no tray, the app
// says so once and runs on without the icon (the app window stands in); the icon appears as soon as a
// tray host does (see TrayHost).
#ifndef SOLVANE_APP_TRAY_MENU_BAR_EXTRA_H_
#define SOLVANE_APP_TRAY_MENU_BAR_EXTRA_H_

#include <QColor>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/tray/menu_content.h"
#include "app/tray/tray_icon.h"

namespace solvane {

class AwakeModel;
class TrayHost;

class MenuBarExtra : public QObject {
 public:
  // The battery row from the battery model's latest reading, asked for at each update; none on a
  // machine without a battery.
  using BatteryLine = std::function<std::optional<std::string>()>;
  // Whether the desktop's colour scheme is dark, read when the tray symbol is drawn.
  using DarkScheme = std::function<bool()>;

  // `host` says where the icon can show; it outlives the extra.
  MenuBarExtra(AwakeModel& model, TrayHost& host, MenuPlatform platform, BatteryLine batteryLine = {},
               DarkScheme darkScheme = {}, QObject* parent = nullptr);
  ~MenuBarExtra() override;

  QMenu& menu() { return *menu_; }
  // The copy the tray host shows on a right click.
  QMenu& contextMenu() { return *contextMenu_; }
  // Null where no tray is available.
  QSystemTrayIcon* tray() const { return icon_.tray(); }
  // The icon's spoken label: "Solvane: keeping the computer awake" or "Solvane: off".
  std::string accessibilityLabel() const;
  // The tray's tooltip: the label, the status line, the upcoming action and how the last session ended.
  QString toolTip() const;

  // Rebuilds the menu and the icon from the models now.
  void rebuild();
  // Brings the menu and the icon up to date: in place when the menu's entries stay the same, else by
  // a rebuild, which waits for the menu to close.
  void update();
  // Called on each battery reading: updates only when the battery row reads differently from the one
  // shown, so an idle app leaves the menu alone.
  void checkBattery();
  // What a left click on the tray icon does: opens the menu at the pointer, or closes it when it is
  // open. The right click's context menu is the host's to show.
  void activate(QSystemTrayIcon::ActivationReason reason);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleUpdate();
  // Whether the desktop's scheme is dark now, which the tray symbols and the host's menu are drawn for.
  bool darkScheme() const;
  void updateIcon();
  void aboutToShow();
  void buildContextMenu();
  void rebuildContextMenu();

  AwakeModel& model_;
  MenuPlatform platform_;
  BatteryLine batteryLine_;
  DarkScheme darkScheme_;
  std::optional<std::string> shownBatteryLine_;
  TrayIcon icon_;
  // The icon's menus.
  QMenu* menu_;
  QMenu* contextMenu_;
  std::string shownSymbol_;
  // The scheme the symbol's pixmaps were drawn for.
  std::optional<bool> shownDark_;
  QColor builtForColour_;
  bool updatePending_ = false;
  bool rebuildOnShow_ = false;
  bool contextStale_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_MENU_BAR_EXTRA_H_
