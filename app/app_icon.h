// The application's own icon: a coffee cup with rising steam, white on a rounded square in the Orvent
// brand gradient. Drawn with QPainter, so the app needs no image files: main() sets it as the window
// icon (which FennAppIcon shows), and a build step writes PNGs and an SVG of it for the icon theme.
#ifndef SOLVANE_APP_APP_ICON_H_
#define SOLVANE_APP_APP_ICON_H_

#include <QIcon>
#include <QImage>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace solvane {

// Paints the icon into the square (0, 0, side, side) of the painter's device: the one drawing behind
// the pixel images and the icon theme's scalable picture.
void paintAppIcon(QPainter& painter, double side);

// The icon at side x side pixels, on a transparent background. Needs no QGuiApplication.
QImage appIconImage(int side);

// The icon at the usual desktop sizes. Needs a QGuiApplication.
QIcon appIcon();

// How a desktop notification names the app's icon: the identifier, the icon's name, when the icon
// theme has it (an installed app); else, for a bundle run from its build folder, the PNG the build
// drew beside the bundle as a file:// address; else the identifier all the same.
std::string appIconReference(std::string_view appID, const std::optional<std::string>& executable);
// This program's reference, worked out once per process. Needs a QGuiApplication.
const std::string& ownIconReference();

}  // namespace solvane

#endif  // SOLVANE_APP_APP_ICON_H_
