#include "app/battery_icon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace solvane {

namespace {

using Layout = BatteryIconLayout;

// One point is one pixel at a device pixel ratio of 1, as in the tray.
constexpr int kDotsPerMeterAt72Dpi = 2835;

// The layout's origin is the lower-left corner; the painter's is the upper-left.
QRectF flipped(const IconRect& r) { return {r.x, Layout::imageHeight - r.top(), r.width, r.height}; }
QPointF flipped(const IconPoint& p) { return {p.x, Layout::imageHeight - p.y}; }

// Text placed with its bounding box's lower-left corner at origin.
void drawText(QPainter& p, const QFontMetricsF& metrics, const IconPoint& origin, const QString& text) {
  const double top = Layout::imageHeight - origin.y - metrics.height();
  p.drawText(QPointF(origin.x, top + metrics.ascent()), text);
}

}  // namespace

QFont BatteryIcon::font(Style style) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const bool inside = style == Style::percentInside;
  font.setPointSizeF(inside ? 10.5 : 13);
  font.setWeight(inside ? QFont::ExtraBold : QFont::DemiBold);
  return font;
}

QColor BatteryIcon::colour(bool low, TrayLook look) {
  if (low) return look == TrayLook::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
  return look == TrayLook::dark ? QColor(Qt::white) : QColor(Qt::black);
}

BatteryIconImage BatteryIcon::image(const BatterySnapshot& snapshot, Style style, int64_t lowLevel,
                                    TrayLook look, qreal devicePixelRatio) {
  const BatteryIconLabel label = batteryIconLabel(snapshot, lowLevel);
  const QString text = QString::fromStdString(label.text);
  const QColor colour = BatteryIcon::colour(label.low, look);

  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  probe.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
  probe.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
  const QFont textFont = font(style);
  const QFontMetricsF metrics(textFont, &probe);
  const Layout layout = layoutBatteryIcon(snapshot, style, metrics.horizontalAdvance(text), metrics.height());

  const QSize pixels(static_cast<int>(std::ceil(layout.width * devicePixelRatio)),
                     static_cast<int>(std::ceil(Layout::imageHeight * devicePixelRatio)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
  image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(devicePixelRatio);

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(textFont);
  p.setClipRect(QRectF(0, 0, layout.width, Layout::imageHeight));

  if (layout.besideTextOrigin) {
    p.setPen(colour);
    drawText(p, metrics, *layout.besideTextOrigin, text);
  }

  p.setPen(QPen(colour, Layout::outlineWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(flipped(layout.body), Layout::bodyCornerRadius, Layout::bodyCornerRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(flipped(layout.nub), Layout::nubCornerRadius, Layout::nubCornerRadius);

  if (layout.fill) {
    QColor fillColour = colour;
    if (layout.faintFill) fillColour.setAlphaF(Layout::faintAlpha);
    p.setBrush(fillColour);
    p.drawRoundedRect(flipped(*layout.fill), Layout::fillCornerRadius, Layout::fillCornerRadius);
  }
  if (layout.insideTextOrigin) {
    p.setPen(colour);
    drawText(p, metrics, *layout.insideTextOrigin, text);
  }

  if (!layout.bolt.empty()) {
    QPolygonF bolt;
    for (const IconPoint& point : layout.bolt) bolt << flipped(point);
    if (layout.boltHalo) {
      // Cut a gap around the bolt so it stands apart from the solid fill beneath it.
      p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
      p.setPen(QPen(Qt::black, Layout::haloWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(bolt);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(bolt);
  }
  p.end();

  BatteryIconImage result{image, label.isTemplate, QString::fromStdString(label.description)};
  result.image.setText(QStringLiteral("Description"), result.accessibleDescription);
  return result;
}

}  // namespace solvane
