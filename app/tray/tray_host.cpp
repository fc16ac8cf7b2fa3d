/*
 * Holds the last answer given about the tray host and signals its changes, and tells a Wayland
 * session from the platform name and two environment variables.
 */
#include "app/tray/tray_host.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "platform/user_folders.h"

namespace solvane {

bool TrayHost::present() const {
  if (present_) return *present_;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayHost::setPresent(bool present) {
  // With nothing stored yet, this equals the new value, so the first call never emits; false
  // followed by true does.
  const bool was = present_.value_or(present);
  present_ = present;
  if (was != present) emit changed(present);
}

bool waylandSession(const QString& platformName, const std::optional<std::string>& sessionType,
                    const std::optional<std::string>& waylandDisplay) {
  if (platformName.startsWith(QLatin1String("wayland"))) return true;
  if (platformName != QLatin1String("xcb")) return false;
  // On xcb either sign is enough: type "x11" with display "wayland-0" gives true, while an empty
  // display does not count.
  return sessionType == "wayland" || (waylandDisplay && !waylandDisplay->empty());
}

bool waylandSession() {
  return waylandSession(QGuiApplication::platformName(), platform::environment("XDG_SESSION_TYPE"),
                        platform::environment("WAYLAND_DISPLAY"));
}

}  // namespace solvane
