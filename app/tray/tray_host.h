// Where the app shows itself: whether a tray host shows its icons now, and whether the session is
// Wayland. The composition root (AppServices) asks the desktop and tells this one place, which it hands
// to the tray icons and the app window; they listen to it. Before anyone has told it, the tray answer is Qt's
// own. A tray is asked for only once a host exists: Qt decides at its first tray icon, once for the process,
// whether icons go to a StatusNotifierItem host, so an icon made before the host came would never reach it.
#ifndef SOLVANE_APP_TRAY_TRAY_HOST_H_
#define SOLVANE_APP_TRAY_TRAY_HOST_H_

#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace solvane {

class TrayHost : public QObject {
  Q_OBJECT

 public:
  // Whether a tray shows the app's icons.
  bool present() const;
  void setPresent(bool present);

  // On Wayland a window cannot place itself by the pointer or the tray, so a left click on an icon
  // shows the app window instead of the app's own menu.
  bool wayland() const { return wayland_; }
  void setWayland(bool wayland) { wayland_ = wayland; }
  // What a left click on an icon does on Wayland; nothing when unset.
  void openWindow() const {
    if (openWindow_) openWindow_();
  }
  void setOpenWindow(std::function<void()> open) { openWindow_ = std::move(open); }

 signals:
  // A host came or went.
  void changed(bool present);

 private:
  std::optional<bool> present_;
  bool wayland_ = false;
  std::function<void()> openWindow_;
};

// Whether the session is a Wayland one: Qt's platform is "wayland", or the app runs on Xwayland
// (platform "xcb") inside a Wayland session.
bool waylandSession(const QString& platformName, const std::optional<std::string>& sessionType,
                    const std::optional<std::string>& waylandDisplay);
// The same for this process.
bool waylandSession();

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_TRAY_HOST_H_
