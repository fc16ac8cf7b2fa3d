// Test support: how well an icon reads on a panel of one colour. The icon is composited over the
// background (or sampled from a screenshot of the panel), and the measure is the share of the icon's
// square whose pixels contrast with the panel by at least 3:1 (the least for a graphic the user must
// see). An icon whose ink or halo stands out covers a good part of its square with such pixels; one
// that sinks into the panel (dark grey on dark grey) covers none, and a few stray pixels do not count
// as a readable icon. Header-only, for the unit tests and the desktop test alike.
#ifndef SOLVANE_INTERFACE_TESTING_ICON_CONTRAST_H_
#define SOLVANE_INTERFACE_TESTING_ICON_CONTRAST_H_

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "core/fenn_brand.h"

namespace solvane::test_support {

inline FennRGB rgbOf(const QColor& colour) { return {colour.redF(), colour.greenF(), colour.blueF()}; }

// The share of `area` whose pixels contrast with `background` by at least `ratio`.
inline double contrastingShare(const QImage& image, const QColor& background, QRect area = {},
                               double ratio = 3.0) {
  if (area.isNull()) area = image.rect();
  const FennRGB panel = rgbOf(background);
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      count += rgbOf(image.pixelColor(x, y)).contrast(panel) >= ratio;
  }
  return static_cast<double>(count) / (area.width() * area.height());
}

// The icon drawn over a panel of `background`.
inline QImage onPanel(const QImage& icon, const QColor& background) {
  QImage out(icon.size(), QImage::Format_RGB32);
  out.fill(background);
  QPainter p(&out);
  p.drawImage(0, 0, icon);
  return out;
}

// The share a tray icon's readable part covers at least.
inline constexpr double kReadableShare = 0.08;

}  // namespace solvane::test_support

#endif  // SOLVANE_INTERFACE_TESTING_ICON_CONTRAST_H_
