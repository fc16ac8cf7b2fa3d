/*
 * Derives each text style from a base font by its ratio to a 13-unit body: title2 on a 10-point
 * font becomes 10 × 17/13, about 13.1 points.
 */
#include "interface/fenn_text_style.h"

#include <QApplication>

namespace solvane {

namespace {

// Sizes of the styles at the default body size of 13.
constexpr double kBodySize = 13;

}  // namespace

double fennTextScale(FennTextStyle style) {
  switch (style) {
    case FennTextStyle::body:
      return 1;
    case FennTextStyle::callout:
      return 12 / kBodySize;
    case FennTextStyle::headline:
      return 1;
    case FennTextStyle::title2:
      return 17 / kBodySize;
    case FennTextStyle::title3:
      return 15 / kBodySize;
  }
  return 1;
}

QFont fennFont(FennTextStyle style, const QFont& base) {
  QFont font = base;
  // A font sized in pixels reports a point size of -1; its whole-number pixel size is scaled and
  // rounded instead, so 16 px in title3 gives 18.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * fennTextScale(style));
  } else {
    font.setPixelSize(qRound(font.pixelSize() * fennTextScale(style)));
  }
  if (style == FennTextStyle::headline) font.setWeight(QFont::DemiBold);
  return font;
}

QFont fennFont(FennTextStyle style) { return fennFont(style, QApplication::font()); }

}  // namespace solvane
