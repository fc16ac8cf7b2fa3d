// The tray's status icons as the icon theme has them: three symbolic pictures, idle (a crescent moon),
// awake (a sun) and awake with the display kept on (a sun on a screen), installed into hicolor as
// <app id>-<state>-symbolic. A StatusNotifierItem host given the name draws the picture itself, sharp
// at its own size and in its panel's colours; a host or a build without the installed theme gets
// pixmaps of the same pictures, inked for the desktop's scheme with a halo so they read on any panel.
// The two differ in shape, so they are told apart at 16 pixels without colour. The battery icon, where
// it shows the battery alone, goes by the freedesktop battery-level names of the symbolic themes.
#ifndef SOLVANE_APP_TRAY_STATUS_ICONS_H_
#define SOLVANE_APP_TRAY_STATUS_ICONS_H_

#include <QIcon>
#include <QImage>
#include <array>
#include <string>
#include <string_view>

#include "battery/battery_snapshot.h"

namespace solvane {

enum class StatusIcon { idle, awake, awakeDisplayOn };

inline constexpr std::array<StatusIcon, 3> kStatusIcons{StatusIcon::idle, StatusIcon::awake,
                                                        StatusIcon::awakeDisplayOn};

// The icon for the model's state.
StatusIcon statusIconFor(bool awake, bool keepDisplayOn);
// The theme's name, e.g. "com.fennick.solvane-awake-symbolic".
std::string statusIconName(StatusIcon icon);
// The picture as an SVG document, drawn in one grey that the host recolours.
std::string_view statusIconSvg(StatusIcon icon);
// The picture at side x side pixels in `ink` on a transparent background.
QImage statusIconImage(StatusIcon icon, int side, const QColor& ink);
// The tray's icon: named for the theme when the current icon theme has the picture, and in every case
// with pixmaps drawn for the scheme. Needs a QGuiApplication.
QIcon statusTrayIcon(StatusIcon icon, bool darkScheme);

// The battery's symbolic theme name by tens: "battery-level-50-symbolic", "battery-level-50-charging-
// symbolic", "battery-level-100-charged-symbolic" (full on external power).
std::string batteryIconName(const BatterySnapshot& snapshot);
// `pixmaps` named `name` for a tray host, where the current icon theme has the name; else `pixmaps`.
QIcon namedTrayIcon(const std::string& name, const QIcon& pixmaps);

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_STATUS_ICONS_H_
