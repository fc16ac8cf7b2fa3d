// One of the app's icons in the tray (the status icon, the battery icon): the QSystemTrayIcon, the
// menu the app pops up itself and the copy exported to the tray host, and what a click does. A click,
// left or right, opens a menu:
// - a left click reaches the app (a StatusNotifierItem host's Activate, a click on an XEmbed icon),
//   which pops up its own menu at the pointer, so its keyboard shortcuts work while it is open. On
//   Wayland, where a menu cannot place itself there, the click shows the app window instead;
// - a right click is the host's: StatusNotifierItem hosts (xfce4-panel, KDE, GNOME's AppIndicator
//   extension) show the menu exported to them over D-Bus and never ask the app. A menu exported so
//   cannot be popped up by the app itself, which is why there are two copies.
//
// The QSystemTrayIcon is made only once a tray host exists (see TrayHost), and when a new host comes
// the icon registers with it again.
#ifndef SOLVANE_APP_TRAY_TRAY_ICON_H_
#define SOLVANE_APP_TRAY_TRAY_ICON_H_

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

namespace solvane {

class TrayHost;

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  // Makes the QSystemTrayIcon at once when `trayNow`, else when `host` says a tray host appeared. `host`
  // outlives the icon.
  TrayIcon(TrayHost& host, bool trayNow, QObject* parent = nullptr);
  ~TrayIcon() override;

  // Null until a tray host is there.
  QSystemTrayIcon* tray() const { return tray_; }
  // The menu a left click pops up, and the host's copy; null until set.
  QMenu* menu() const { return menu_.get(); }
  QMenu* contextMenu() const { return contextMenu_.get(); }
  // Replaces both menus; the old ones are deleted on the next turn of the event loop, as one of their
  // own entries may be what replaces them.
  void setMenus(std::unique_ptr<QMenu> menu, std::unique_ptr<QMenu> contextMenu);
  // Whether either menu is open.
  bool menuOpen() const;

  void setIcon(const QIcon& icon);
  void setToolTip(const QString& tip);
  // The icon shows while a tray host is there.
  void show();
  void hide();

  // What a click on the icon does: a left click opens the app's own menu at the pointer, or closes it
  // when it is open; on Wayland it shows the app window. The right click's menu is the host's to show.
  void activate(QSystemTrayIcon::ActivationReason reason);

 signals:
  // The QSystemTrayIcon was made, late, for a host that came after this icon.
  void trayMade();

 private:
  void makeTray();
  void hostChanged(bool present);

  TrayHost& host_;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QMenu> contextMenu_;
  bool shown_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_TRAY_ICON_H_
