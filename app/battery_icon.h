// BatteryIcon: the classic battery drawn for the optional battery status item in the tray, in one of
// three styles (percentage inside, beside, or icon only). A template icon takes the tray's own
// foreground (dark on a light tray, light on a dark one); a low icon stays red. The layout comes from
// the battery kit's plain arithmetic; this file only measures the text and paints.
#ifndef SOLVANE_APP_BATTERY_ICON_H_
#define SOLVANE_APP_BATTERY_ICON_H_

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

#include "battery/battery_icon_layout.h"
#include "battery/battery_snapshot.h"

namespace solvane {

// The look of the tray the icon sits in.
enum class TrayLook { light, dark };

struct BatteryIconImage {
  QImage image;  // 18 points high; the description is also stored as its "Description" text
  bool isTemplate;
  QString accessibleDescription;
};

namespace BatteryIcon {
using Style = BatteryIconStyle;

BatteryIconImage image(const BatterySnapshot& snapshot, Style style, int64_t lowLevel,
                       TrayLook look = TrayLook::light, qreal devicePixelRatio = 1);

// The icon for a square tray slot of side x side pixels. Trays fit every icon into a square, where
// the wide battery with its percentage beside it would shrink to a few pixels; here the percentage
// styles show the number large over a battery gauge, the icon style the battery alone across the
// width. Drawn in the tray's ink with a halo of the other colour, so it reads on any panel; a low
// battery in red.
QImage trayImage(const BatterySnapshot& snapshot, Style style, int64_t lowLevel, TrayLook look, int side);

// The style's font: heavy 10.5 points inside the battery, semibold 13 points beside it.
QFont font(Style style);
// What the icon is drawn in: red when low, else the tray's foreground.
QColor colour(bool low, TrayLook look);

}  // namespace BatteryIcon

}  // namespace solvane

#endif  // SOLVANE_APP_BATTERY_ICON_H_
