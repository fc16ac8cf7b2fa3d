#include "app/battery_icon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "interface/symbol_icons.h"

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

// The bolt in colour; with a halo width, a gap of that width is cut around it first so it stands
// apart from the solid fill beneath it.
void drawBolt(QPainter& p, const QPolygonF& bolt, const QColor& colour, double haloWidth) {
  if (haloWidth > 0) {
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(QPen(Qt::black, haloWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(bolt);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(bolt);
}

}  // namespace

namespace BatteryIcon {

QFont font(Style style) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const bool inside = style == Style::percentInside;
  font.setPointSizeF(inside ? 10.5 : 13);
  font.setWeight(inside ? QFont::ExtraBold : QFont::DemiBold);
  return font;
}

QColor colour(bool low, TrayLook look) {
  if (low) return look == TrayLook::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
  return look == TrayLook::dark ? QColor(Qt::white) : QColor(Qt::black);
}

BatteryIconImage image(const BatterySnapshot& snapshot, Style style, int64_t lowLevel, TrayLook look,
                       qreal devicePixelRatio) {
  const BatteryIconLabel label = batteryIconLabel(snapshot, lowLevel);
  const QString text = QString::fromStdString(label.text);
  const QColor ink = colour(label.low, look);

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
    p.setPen(ink);
    drawText(p, metrics, *layout.besideTextOrigin, text);
  }

  p.setPen(QPen(ink, Layout::outlineWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(flipped(layout.body), Layout::bodyCornerRadius, Layout::bodyCornerRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawRoundedRect(flipped(layout.nub), Layout::nubCornerRadius, Layout::nubCornerRadius);

  if (layout.fill) {
    QColor fillColour = ink;
    if (layout.faintFill) fillColour.setAlphaF(Layout::faintAlpha);
    p.setBrush(fillColour);
    p.drawRoundedRect(flipped(*layout.fill), Layout::fillCornerRadius, Layout::fillCornerRadius);
  }
  if (layout.insideTextOrigin) {
    p.setPen(ink);
    drawText(p, metrics, *layout.insideTextOrigin, text);
  }

  if (!layout.bolt.empty()) {
    QPolygonF bolt;
    for (const IconPoint& point : layout.bolt) bolt << flipped(point);
    drawBolt(p, bolt, ink, layout.boltHalo ? Layout::haloWidth : 0);
  }
  p.end();

  BatteryIconImage result{image, label.isTemplate, QString::fromStdString(label.description)};
  result.image.setText(QStringLiteral("Description"), result.accessibleDescription);
  return result;
}

QImage trayImage(const BatterySnapshot& snapshot, Style style, int64_t lowLevel, TrayLook look, int side) {
  const BatteryIconLabel label = batteryIconLabel(snapshot, lowLevel);
  // Like the ink, a low battery's red is deep on a light tray and bright on a dark one, so the halo of
  // the other kind carries it on a panel of the other colour.
  const QColor lowRed = look == TrayLook::dark ? QColor(0xFF, 0x8A, 0x8A) : QColor(0xC0, 0x00, 0x00);
  const QColor ink = label.low ? lowRed : colour(false, look);
  const QColor halo = look == TrayLook::dark ? QColor(Qt::black) : QColor(Qt::white);
  const double s = side;

  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const bool withText = style != Style::iconOnly;
  // The battery: a gauge under the number, or the whole icon.
  const double stroke = std::max(1.5, s / 11);
  const QRectF body = withText ? QRectF(s * 0.04, s * 0.74, s * 0.84, s * 0.26)
                               : QRectF(s * 0.04, s * 0.22, s * 0.82, s * 0.56);
  const QRectF nub(body.right() + stroke * 0.5, body.center().y() - body.height() * 0.22, s * 0.08,
                   body.height() * 0.44);

  if (withText) {
    // Digits only: the gauge says what they count, and "%" would take a third of the width. They fill
    // the room above the gauge, narrowed where three digits would not fit otherwise.
    QString digits = QString::fromStdString(label.text);
    if (digits.endsWith(QLatin1Char('%'))) digits.chop(1);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, digits);
    const QRectF box = path.boundingRect();
    const QRectF room(0, 0, s, s * 0.68);
    double scaleY = room.height() / box.height();
    double scaleX = std::min(scaleY, room.width() / box.width());
    constexpr double kNarrowest = 0.7;
    if (scaleX < scaleY * kNarrowest) scaleY = scaleX / kNarrowest;
    QTransform place;
    place.translate(room.center().x() - box.center().x() * scaleX, room.bottom() - box.bottom() * scaleY);
    place.scale(scaleX, scaleY);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(place.map(path));
  }

  p.setPen(QPen(ink, stroke));
  p.setBrush(Qt::NoBrush);
  const double radius = body.height() * 0.22;
  p.drawRoundedRect(body.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawRect(nub);
  if (snapshot.hasBattery) {
    const QRectF inner = body.adjusted(stroke * 1.8, stroke * 1.8, -stroke * 1.8, -stroke * 1.8);
    const double fraction = std::clamp(static_cast<double>(snapshot.percent), 0.0, 100.0) / 100;
    p.drawRect(QRectF(inner.topLeft(), QSizeF(std::max(stroke, inner.width() * fraction), inner.height())));
  }
  if (snapshot.hasBattery && snapshot.isCharging) {
    const double scale = body.height() / 14;
    QPolygonF bolt;
    // The outline's y points up; this image's down, about the body's centre.
    const QPointF c = body.center();
    for (const IconPoint& point : boltOutline({c.x(), -c.y()}, scale)) bolt << QPointF(point.x, -point.y);
    drawBolt(p, bolt, ink, std::max(1.0, 2.5 * scale));
  }
  p.end();
  return withHalo(image, halo, trayHaloRadius(side));
}

}  // namespace BatteryIcon

}  // namespace solvane
