// The application's own icon: a coffee cup with rising steam, white on a rounded square in the Orvent
// brand gradient. Drawn with QPainter, so the app needs no image files: main() sets it as the window
// icon (which FennAppIcon shows), and a build step writes PNGs of it for the desktop entry.
#ifndef SOLVANE_APP_APP_ICON_H_
#define SOLVANE_APP_APP_ICON_H_

#include <QIcon>
#include <QImage>

namespace solvane {

// The icon at side x side pixels, on a transparent background. Needs no QGuiApplication.
QImage appIconImage(int side);

// The icon at the usual desktop sizes. Needs a QGuiApplication.
QIcon appIcon();

}  // namespace solvane

#endif  // SOLVANE_APP_APP_ICON_H_
