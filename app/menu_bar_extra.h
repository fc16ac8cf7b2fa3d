// The menu-bar extra: the tray icon whose symbol follows the awake model, with the menu built from
// the models. A click on the icon, left or right, opens the menu:
// - a left click reaches the app (a StatusNotifierItem host's Activate, a click on an XEmbed icon),
//   which pops up its own menu at the pointer; there its keyboard shortcuts work while it is open. On
//   Wayland, where a menu cannot place itself there, the click shows the app window instead;
// - a right click is the host's: StatusNotifierItem hosts (xfce4-panel, KDE, GNOME's AppIndicator
//   extension) show the menu exported to them over D-Bus and never ask the app, so a second copy of
//   the menu is exported for them. A menu exported so cannot be popped up by the app itself, which is
//   why there are two. The host draws the copy and the app gets no keys, so the copy shows no
//   shortcuts.
//
// A model change, or a battery reading that changes the battery row, updates the menu's entries in
// place on the next turn of the event loop (so an entry's own action never tears down the menu it is
// running from); the menu is built anew only when its set of entries changes, and never while it is
// open: then it is built when it is next about to show. Where the desktop offers no tray, the app
// says so once and runs on without the icon (the app window stands in); the icon appears as soon as a
// tray host does (see TrayHost).
#ifndef SOLVANE_APP_MENU_BAR_EXTRA_H_
#define SOLVANE_APP_MENU_BAR_EXTRA_H_

#include <QColor>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/menu_content.h"

namespace solvane {

class AwakeModel;

class MenuBarExtra : public QObject {
 public:
  // The battery row from the battery model's latest reading, asked for at each update; none on a
  // machine without a battery.
  using BatteryLine = std::function<std::optional<std::string>()>;
  // Whether the desktop's colour scheme is dark, read when the tray symbol is drawn.
  using DarkScheme = std::function<bool()>;

  MenuBarExtra(AwakeModel& model, MenuPlatform platform, BatteryLine batteryLine = {},
               DarkScheme darkScheme = {}, QObject* parent = nullptr);
  ~MenuBarExtra() override;

  QMenu& menu() { return *menu_; }
  // The copy the tray host shows on a right click.
  QMenu& contextMenu() { return *contextMenu_; }
  // Null where no tray is available.
  QSystemTrayIcon* tray() const { return tray_; }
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
  void makeTray();
  void hostChanged(bool present);
  void updateIcon();
  void aboutToShow();
  void buildContextMenu();
  void rebuildContextMenu();

  AwakeModel& model_;
  MenuPlatform platform_;
  BatteryLine batteryLine_;
  DarkScheme darkScheme_;
  std::optional<std::string> shownBatteryLine_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QMenu> contextMenu_;
  QSystemTrayIcon* tray_ = nullptr;
  std::string shownSymbol_;
  QColor builtForColour_;
  bool updatePending_ = false;
  bool rebuildOnShow_ = false;
  bool contextStale_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_MENU_BAR_EXTRA_H_
