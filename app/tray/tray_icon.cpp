/*
 * Keeps a tray icon and its two menus usable while tray hosts come and go. The wish to be visible
 * is kept in shown_, apart from the icon, so hostChanged can apply it when a host arrives. Icon
 * and tooltip are not kept: setting them before the tray exists has no effect.
 */
#include "app/tray/tray_icon.h"

#include <QCursor>

#include "app/tray/tray_host.h"

namespace solvane {

TrayIcon::TrayIcon(TrayHost& host, bool trayNow, QObject* parent) : QObject(parent), host_(host) {
  if (trayNow) makeTray();
  connect(&host_, &TrayHost::changed, this, &TrayIcon::hostChanged);
}

// Members are destroyed before QObject deletes its children, so without the explicit delete the
// menus would go first.
TrayIcon::~TrayIcon() {
  // The tray goes before the menu it shows.
  delete tray_;
}

void TrayIcon::makeTray() {
  tray_ = new QSystemTrayIcon(this);
  tray_->setContextMenu(contextMenu_.get());
  connect(tray_, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
}

void TrayIcon::hostChanged(bool present) {
  if (!present) return;  // the icon waits for the next host; the app window stands in meanwhile
  if (!tray_) {
    makeTray();
    // Emitted before show(), so a directly connected listener can supply the icon and tooltip
    // before the tray appears.
    emit trayMade();
  } else {
    // Hidden and shown again, the icon registers with the new host.
    tray_->hide();
  }
  if (shown_) tray_->show();
}

void TrayIcon::setMenus(std::unique_ptr<QMenu> menu, std::unique_ptr<QMenu> contextMenu) {
  // The tray is given the new menu first, so it never refers to one already due for deletion.
  if (tray_) tray_->setContextMenu(contextMenu.get());
  // release() empties the pointer, so the assignments below do not delete the old menu on the
  // spot.
  if (menu_) menu_.release()->deleteLater();
  if (contextMenu_) contextMenu_.release()->deleteLater();
  menu_ = std::move(menu);
  contextMenu_ = std::move(contextMenu);
}

bool TrayIcon::menuOpen() const {
  return (menu_ && menu_->isVisible()) || (contextMenu_ && contextMenu_->isVisible());
}

void TrayIcon::setIcon(const QIcon& icon) {
  if (tray_) tray_->setIcon(icon);
}

void TrayIcon::setToolTip(const QString& tip) {
  if (tray_ && tray_->toolTip() != tip) tray_->setToolTip(tip);
}

void TrayIcon::show() {
  shown_ = true;
  if (tray_) tray_->show();
}

void TrayIcon::hide() {
  shown_ = false;
  if (tray_) tray_->hide();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  if (host_.wayland()) {
    host_.openWindow();
    return;
  }
  if (!menu_) return;
  if (menu_->isVisible()) {
    menu_->hide();
    return;
  }
  menu_->popup(QCursor::pos());
}

}  // namespace solvane
