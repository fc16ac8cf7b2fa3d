#include "interface/symbol_icons.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace solvane {

namespace {

// Drawings are made on a 24 x 24 canvas and scaled to the size asked for.
constexpr double kCanvas = 24;
constexpr QPointF kCentre(12, 12);
// The pixel sizes an icon carries: those of menus, panels and trays.
constexpr int kIconSides[] = {16, 22, 24, 32, 48, 64};

struct SymbolEntry {
  std::string_view symbol;
  std::string_view themeName;  // empty: no theme icon fits
};

// Symbolic names first, because they are one-coloured and recolour cleanly.
constexpr SymbolEntry kSymbols[] = {
    {"sun.max.fill", "weather-clear-symbolic"},
    {"sun.max", "weather-clear-symbolic"},
    {"sun.min", ""},
    {"sun.horizon.fill", ""},
    {"moon", "weather-clear-night-symbolic"},
    {"moon.zzz", "weather-clear-night-symbolic"},
    {"moon.zzz.fill", "weather-clear-night-symbolic"},
    {"sparkles", ""},
    {"battery.75percent", "battery-good-symbolic"},
    {"battery.25percent", "battery-low-symbolic"},
    {"battery.100percent.bolt", "battery-full-charging-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"stop.circle", "media-playback-stop-symbolic"},
    {"flag.checkered", ""},
    {"display", "video-display-symbolic"},
    {"calendar.badge.clock", "x-office-calendar-symbolic"},
    {"xmark.circle", "window-close-symbolic"},
    {"questionmark.circle", "help-browser-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"arrow.down.circle", "folder-download-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"info.circle.fill", "dialog-information-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"xmark.octagon.fill", "dialog-error-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"minus.circle.fill", ""},
    {"checkmark", "object-select-symbolic"},
    {"circle", ""},
    {"infinity", ""},
    {"timer", ""},
    {"macwindow", ""},
};

QPen strokePen(const QColor& colour, double width = 1.8) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Runs draw with the destination-out operator, so whatever it paints becomes a hole.
void cut(QPainter& p, const std::function<void()>& draw) {
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  draw();
  p.restore();
}

void circle(QPainter& p, const QColor& c, double radius, bool filled) {
  if (filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
  } else {
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
  }
  p.drawEllipse(kCentre, radius, radius);
}

void lines(QPainter& p, const QColor& c, double width, std::initializer_list<QPointF> points) {
  p.setPen(strokePen(c, width));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

void dot(QPainter& p, const QColor& c, QPointF at, double radius) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(at, radius, radius);
}

struct SunShape {
  bool filled = false;
  bool small = false;  // dots for rays
};

void sun(QPainter& p, const QColor& c, SunShape shape) {
  const bool small = shape.small;
  circle(p, c, small ? 3.5 : 4.5, shape.filled);
  for (int i = 0; i < 8; ++i) {
    double a = qDegreesToRadians(i * 45.0);
    QPointF dir(qCos(a), qSin(a));
    if (small) {
      dot(p, c, kCentre + dir * 7, 1.1);
    } else {
      lines(p, c, 2, {kCentre + dir * 7.5, kCentre + dir * 10.5});
    }
  }
}

void horizonSun(QPainter& p, const QColor& c) {
  const QPointF centre(12, 17);
  QPainterPath half;
  half.moveTo(centre);
  half.arcTo(QRectF(centre.x() - 5, centre.y() - 5, 10, 10), 0, 180);
  half.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(half);
  for (double degrees : {0.0, 45.0, 90.0, 135.0, 180.0}) {
    double a = qDegreesToRadians(degrees);
    QPointF dir(qCos(a), -qSin(a));
    lines(p, c, 2, {centre + dir * 7.5, centre + dir * 10});
  }
  lines(p, c, 2, {QPointF(2, 20.5), QPointF(22, 20.5)});
}

struct MoonShape {
  bool filled = false;
  bool sleeping = false;  // with "zzz"
};

void moon(QPainter& p, const QColor& c, MoonShape shape) {
  const auto [filled, sleeping] = shape;
  QPainterPath disc;
  disc.addEllipse(QPointF(10, 14), 8, 8);
  QPainterPath bite;
  bite.addEllipse(QPointF(15.5, 8.5), 7, 7);
  QPainterPath crescent = disc.subtracted(bite);
  if (filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
  } else {
    p.setPen(strokePen(c, 1.6));
    p.setBrush(Qt::NoBrush);
  }
  p.drawPath(crescent);
  if (!sleeping) return;
  auto zed = [&](double x, double y, double w, double width) {
    lines(p, c, width, {QPointF(x, y), QPointF(x + w, y), QPointF(x, y + w), QPointF(x + w, y + w)});
  };
  zed(15.5, 1.5, 5, 1.6);
  zed(19.5, 8.5, 3, 1.3);
}

void star(QPainterPath& path, QPointF c, double r) {
  path.moveTo(c.x(), c.y() - r);
  path.quadTo(c, QPointF(c.x() + r, c.y()));
  path.quadTo(c, QPointF(c.x(), c.y() + r));
  path.quadTo(c, QPointF(c.x() - r, c.y()));
  path.quadTo(c, QPointF(c.x(), c.y() - r));
  path.closeSubpath();
}

void sparkles(QPainter& p, const QColor& c) {
  QPainterPath path;
  star(path, QPointF(10, 13.5), 8.5);
  star(path, QPointF(18.5, 5), 4);
  star(path, QPointF(19, 18.5), 2.8);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

QPolygonF boltPolygon(QPointF c, double s) {
  return QPolygonF({c + QPointF(1.5, -6) * s, c + QPointF(-3, 0.5) * s, c + QPointF(0, 0.5) * s,
                    c + QPointF(-1.5, 6) * s, c + QPointF(3, -0.5) * s, c + QPointF(0, -0.5) * s});
}

void battery(QPainter& p, const QColor& c, double fraction, bool bolt) {
  p.setPen(strokePen(c, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 7, 17, 10), 2.5, 2.5);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(19.8, 10, 2, 4), 0.8, 0.8);
  p.drawRoundedRect(QRectF(4, 9, 13 * fraction, 6), 1, 1);
  if (bolt) {
    QPolygonF shape = boltPolygon(QPointF(10.5, 12), 0.9);
    cut(p, [&] {
      p.setPen(strokePen(Qt::black, 2.2));
      p.drawPolygon(shape);
    });
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(shape);
  }
}

void clockFace(QPainter& p, const QColor& c, QPointF centre, double radius, double width) {
  p.setPen(strokePen(c, width));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);
  lines(p, c, width,
        {centre + QPointF(0, -radius * 0.6), centre, centre + QPointF(radius * 0.45, radius * 0.25)});
}

void glyphText(QPainter& p, const QColor& c, const QString& text) {
  QFont font;
  font.setBold(true);
  font.setPixelSize(14);
  QPainterPath path;
  path.addText(0, 0, font, text);
  QRectF box = path.boundingRect();
  path.translate(kCentre - box.center());
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

void infoGlyph(QPainter& p, const QColor& c) {
  dot(p, c, QPointF(12, 7.5), 1.4);
  lines(p, c, 2.2, {QPointF(12, 11), QPointF(12, 17)});
}

void xGlyph(QPainter& p, const QColor& c, double half, double width) {
  lines(p, c, width, {kCentre + QPointF(-half, -half), kCentre + QPointF(half, half)});
  lines(p, c, width, {kCentre + QPointF(half, -half), kCentre + QPointF(-half, half)});
}

void checkGlyph(QPainter& p, const QColor& c) {
  lines(p, c, 2.4, {QPointF(7.5, 12.5), QPointF(10.8, 15.8), QPointF(16.5, 8.5)});
}

void flag(QPainter& p, const QColor& c) {
  lines(p, c, 2, {QPointF(5, 3), QPointF(5, 22)});
  p.setPen(strokePen(c, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(5, 3.5, 15, 10));
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      if ((row + col) % 2 == 0) p.drawRect(QRectF(5 + col * 5, 3.5 + row * 5, 5, 5));
    }
  }
}

void display(QPainter& p, const QColor& c) {
  p.setPen(strokePen(c));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 3.5, 20, 13), 2, 2);
  lines(p, c, 2, {QPointF(12, 16.5), QPointF(12, 20)});
  lines(p, c, 2, {QPointF(8, 20.5), QPointF(16, 20.5)});
}

void calendarWithClock(QPainter& p, const QColor& c) {
  p.setPen(strokePen(c));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 4, 16, 15), 2, 2);
  lines(p, c, 1.8, {QPointF(2, 8.5), QPointF(18, 8.5)});
  lines(p, c, 1.8, {QPointF(6.5, 2), QPointF(6.5, 5.5)});
  lines(p, c, 1.8, {QPointF(13.5, 2), QPointF(13.5, 5.5)});
  const QPointF badge(17.5, 17.5);
  cut(p, [&] { dot(p, Qt::black, badge, 6.3); });
  clockFace(p, c, badge, 4.8, 1.5);
}

void gear(QPainter& p, const QColor& c) {
  QPolygonF outline;
  for (int i = 0; i < 8; ++i) {
    double a = i * 45.0;
    for (auto [offset, radius] : {std::pair{-16.0, 7.8}, {-9.0, 10.5}, {9.0, 10.5}, {16.0, 7.8}}) {
      double r = qDegreesToRadians(a + offset);
      outline << kCentre + QPointF(qCos(r), qSin(r)) * radius;
    }
  }
  QPainterPath path;
  path.addPolygon(outline);
  path.closeSubpath();
  path.addEllipse(kCentre, 3.5, 3.5);
  path.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

void power(QPainter& p, const QColor& c) {
  QPainterPath arc;
  arc.arcMoveTo(QRectF(3.5, 4, 17, 17), 125);
  arc.arcTo(QRectF(3.5, 4, 17, 17), 125, 290);
  p.setPen(strokePen(c, 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  lines(p, c, 2.2, {QPointF(12, 2.5), QPointF(12, 11)});
}

void triangle(QPainter& p, const QColor& c) {
  QPolygonF shape({QPointF(12, 3), QPointF(22, 20.5), QPointF(2, 20.5)});
  p.setPen(strokePen(c, 2));
  p.setBrush(c);
  p.drawPolygon(shape);
  cut(p, [&] {
    lines(p, Qt::black, 2.4, {QPointF(12, 9), QPointF(12, 14)});
    dot(p, Qt::black, QPointF(12, 17.3), 1.4);
  });
}

void octagon(QPainter& p, const QColor& c) {
  QPolygonF shape;
  for (int i = 0; i < 8; ++i) {
    double r = qDegreesToRadians(22.5 + i * 45.0);
    shape << kCentre + QPointF(qCos(r), qSin(r)) * 10.5;
  }
  p.setPen(strokePen(c, 1));
  p.setBrush(c);
  p.drawPolygon(shape);
  cut(p, [&] { xGlyph(p, Qt::black, 3.8, 2.4); });
}

void drawOn(QPainter& p, std::string_view s, const QColor& c) {
  if (s == "sun.max.fill") return sun(p, c, {.filled = true});
  if (s == "sun.max") return sun(p, c, {});
  if (s == "sun.min") return sun(p, c, {.small = true});
  if (s == "sun.horizon.fill") return horizonSun(p, c);
  if (s == "moon") return moon(p, c, {});
  if (s == "moon.zzz") return moon(p, c, {.sleeping = true});
  if (s == "moon.zzz.fill") return moon(p, c, {.filled = true, .sleeping = true});
  if (s == "sparkles") return sparkles(p, c);
  if (s == "battery.75percent") return battery(p, c, 0.75, false);
  if (s == "battery.25percent") return battery(p, c, 0.25, false);
  if (s == "battery.100percent.bolt") return battery(p, c, 1, true);
  if (s == "clock") return clockFace(p, c, kCentre, 9.5, 1.8);
  if (s == "stop.circle") {
    circle(p, c, 9.5, false);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    return p.drawRoundedRect(QRectF(8.5, 8.5, 7, 7), 1, 1);
  }
  if (s == "flag.checkered") return flag(p, c);
  if (s == "display") return display(p, c);
  if (s == "calendar.badge.clock") return calendarWithClock(p, c);
  if (s == "xmark.circle") {
    circle(p, c, 9.5, false);
    return xGlyph(p, c, 3.5, 1.8);
  }
  if (s == "questionmark.circle") {
    circle(p, c, 9.5, false);
    return glyphText(p, c, QStringLiteral("?"));
  }
  if (s == "gearshape") return gear(p, c);
  if (s == "power") return power(p, c);
  if (s == "arrow.down.circle") {
    circle(p, c, 9.5, false);
    lines(p, c, 1.8, {QPointF(12, 7), QPointF(12, 16.5)});
    return lines(p, c, 1.8, {QPointF(8.2, 12.8), QPointF(12, 16.6), QPointF(15.8, 12.8)});
  }
  if (s == "info.circle") {
    circle(p, c, 9.5, false);
    return infoGlyph(p, c);
  }
  if (s == "info.circle.fill") {
    circle(p, c, 10.5, true);
    return cut(p, [&] { infoGlyph(p, Qt::black); });
  }
  if (s == "exclamationmark.triangle.fill") return triangle(p, c);
  if (s == "xmark.octagon.fill") return octagon(p, c);
  if (s == "checkmark.circle.fill") {
    circle(p, c, 10.5, true);
    return cut(p, [&] { checkGlyph(p, Qt::black); });
  }
  if (s == "minus.circle.fill") {
    circle(p, c, 10.5, true);
    return cut(p, [&] { lines(p, Qt::black, 2.6, {QPointF(7, 12), QPointF(17, 12)}); });
  }
  if (s == "checkmark") return lines(p, c, 2.6, {QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)});
  if (s == "circle") return circle(p, c, 9.5, false);
  if (s == "infinity") {
    QPainterPath path(QPointF(12, 12));
    path.cubicTo(QPointF(15, 6.5), QPointF(21.5, 7), QPointF(21.5, 12));
    path.cubicTo(QPointF(21.5, 17), QPointF(15, 17.5), QPointF(12, 12));
    path.cubicTo(QPointF(9, 6.5), QPointF(2.5, 7), QPointF(2.5, 12));
    path.cubicTo(QPointF(2.5, 17), QPointF(9, 17.5), QPointF(12, 12));
    p.setPen(strokePen(c, 2));
    p.setBrush(Qt::NoBrush);
    return p.drawPath(path);
  }
  if (s == "timer") {
    clockFace(p, c, QPointF(12, 13.5), 8.5, 1.8);
    return lines(p, c, 1.8, {QPointF(10, 2.5), QPointF(14, 2.5)});
  }
  if (s == "macwindow") {
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2.5, 2.5);
    return lines(p, c, 1.8, {QPointF(2.5, 9), QPointF(21.5, 9)});
  }
  p.setPen(strokePen(c));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
}

std::optional<QIcon> themeIcon(std::string_view symbol) {
  std::optional<std::string_view> name = freedesktopIconName(symbol);
  if (!name) return std::nullopt;
  QString themeName = QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()));
  if (!QIcon::hasThemeIcon(themeName)) return std::nullopt;
  return QIcon::fromTheme(themeName);
}

}  // namespace

std::optional<std::string_view> freedesktopIconName(std::string_view symbol) {
  for (const SymbolEntry& entry : kSymbols) {
    if (entry.symbol == symbol)
      return entry.themeName.empty() ? std::nullopt : std::optional(entry.themeName);
  }
  return std::nullopt;
}

const std::vector<std::string_view>& knownSymbols() {
  static const std::vector<std::string_view> symbols = [] {
    std::vector<std::string_view> all;
    for (const SymbolEntry& entry : kSymbols) all.push_back(entry.symbol);
    return all;
  }();
  return symbols;
}

QImage drawnSymbol(std::string_view symbol, int side, const QColor& colour) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / kCanvas, side / kCanvas);
  drawOn(p, symbol, colour);
  return image;
}

QIcon symbolIcon(std::string_view symbol) {
  if (std::optional<QIcon> icon = themeIcon(symbol)) return *icon;
  return symbolIcon(symbol, QApplication::palette().color(QPalette::WindowText));
}

QIcon symbolIcon(std::string_view symbol, const QColor& colour) {
  // Menus draw the same few symbols in the same colour again and again: each is drawn once.
  // Icons live on the GUI thread only, so the cache needs no lock; it is never freed, as pixmaps must
  // not outlive the application object.
  static auto& made = *new QHash<QPair<QString, QRgb>, QIcon>;
  const QPair<QString, QRgb> key(QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())),
                                 colour.rgba());
  if (auto found = made.constFind(key); found != made.constEnd()) return *found;
  QIcon icon;
  for (int side : kIconSides) icon.addPixmap(QPixmap::fromImage(symbolImage(symbol, side, colour)));
  made.insert(key, icon);
  return icon;
}

double trayHaloRadius(int side) { return std::max(1.25, side / 14.0); }

QImage withHalo(const QImage& glyph, const QColor& halo, double radius) {
  const QSize size = glyph.size();
  const int margin = static_cast<int>(std::ceil(radius));
  const QRect inner = QRect(QPoint(0, 0), size).adjusted(margin, margin, -margin, -margin);
  QImage shrunk = glyph.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QPoint origin =
      inner.topLeft() + QPoint((inner.width() - shrunk.width()) / 2, (inner.height() - shrunk.height()) / 2);

  QImage ring = shrunk.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&ring);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(ring.rect(), halo);
  }
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The glyph's shape pushed out in every direction makes the ring.
  constexpr int kSteps = 16;
  for (int i = 0; i < kSteps; ++i) {
    const double a = 2 * M_PI * i / kSteps;
    p.drawImage(QPointF(origin) + QPointF(std::cos(a), std::sin(a)) * radius, ring);
  }
  p.drawImage(origin, shrunk);
  p.end();
  return out;
}

QIcon traySymbolIcon(std::string_view symbol, bool darkScheme) {
  // GUI thread only, never freed, as for symbolIcon: every rebuild of a host-drawn menu asks again.
  static auto& made = *new QHash<QPair<QString, bool>, QIcon>;
  const QPair<QString, bool> key(QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())),
                                 darkScheme);
  if (auto found = made.constFind(key); found != made.constEnd()) return *found;
  const QColor ink = darkScheme ? QColor(Qt::white) : QColor(Qt::black);
  const QColor halo = darkScheme ? QColor(Qt::black) : QColor(Qt::white);
  QIcon icon;
  for (int side : kIconSides) {
    // The menu's line drawings are thin for a tray: widen every stroke by about a pixel.
    const QImage thin = drawnSymbol(symbol, side, ink);
    QImage bold(thin.size(), QImage::Format_ARGB32_Premultiplied);
    bold.fill(Qt::transparent);
    {
      QPainter p(&bold);
      for (QPointF shift : {QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, -0.5), QPointF(0, 0.5)})
        p.drawImage(shift, thin);
    }
    icon.addPixmap(QPixmap::fromImage(withHalo(bold, halo, trayHaloRadius(side))));
  }
  made.insert(key, icon);
  return icon;
}

QImage symbolImage(std::string_view symbol, int side, const QColor& colour, qreal devicePixelRatio) {
  const int pixels = qMax(1, qRound(side * devicePixelRatio));
  QImage image;
  if (std::optional<QIcon> icon = themeIcon(symbol)) {
    image =
        icon->pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
  } else {
    image = drawnSymbol(symbol, pixels, colour);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

}  // namespace solvane
