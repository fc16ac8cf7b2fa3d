#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <filesystem>

#include "core/fenn_brand.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"
#include "platform/main_bundle.h"
#include "platform/process_image.h"

namespace solvane {

namespace {

// The drawing is laid out on a 100 x 100 grid and scaled to the requested side.
constexpr double kGrid = 100;

QPainterPath steam(double x) {
  QPainterPath path(QPointF(x, 37));
  path.cubicTo(QPointF(x - 5, 32), QPointF(x + 5, 27), QPointF(x, 21));
  return path;
}

}  // namespace

void paintAppIcon(QPainter& p, double side) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / kGrid, side / kGrid);

  // The icon always shows the light palette: it is the app's mark, not a themed control.
  const FennPalette& palette = FennBrands::orvent().light;
  const QRectF tile(4, 4, 92, 92);
  QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
  gradient.setColorAt(0, fennColor(palette.fillStart));
  gradient.setColorAt(1, fennColor(palette.fillEnd));
  QPainterPath tileShape;
  tileShape.addRoundedRect(tile, 22, 22);
  p.fillPath(tileShape, gradient);

  // The cup with its handle is centred on the tile.
  p.translate(3, 0);
  const QColor white(Qt::white);
  // The handle first, so the cup covers its inner half.
  p.setPen(QPen(white, 5.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(64, 56), 9, 8.5);

  QPainterPath cup(QPointF(24, 44));
  cup.lineTo(66, 44);
  cup.lineTo(66, 57);
  cup.cubicTo(QPointF(66, 69), QPointF(57, 76), QPointF(45, 76));
  cup.cubicTo(QPointF(33, 76), QPointF(24, 69), QPointF(24, 57));
  cup.closeSubpath();
  p.fillPath(cup, white);

  QPainterPath saucer;
  saucer.addRoundedRect(QRectF(18, 79.5, 54, 5.5), 2.75, 2.75);
  p.fillPath(saucer, white);

  p.setPen(QPen(QColor(255, 255, 255, 220), 4, Qt::SolidLine, Qt::RoundCap));
  for (double x : {35.0, 45.0, 55.0}) p.drawPath(steam(x));
  p.restore();
}

QImage appIconImage(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintAppIcon(p, side);
  return image;
}

QIcon appIcon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(appIconImage(side)));
  return icon;
}

}  // namespace solvane

namespace solvane {

std::string appIconReference(std::string_view appID, const std::optional<std::string>& executable) {
  const std::string name(appID);
  if (QIcon::hasThemeIcon(QString::fromStdString(name))) return name;
  const std::optional<std::filesystem::path> bundle =
      executable ? platform::bundleOfExecutable(*executable) : std::nullopt;
  if (bundle) {
    // <build>/Solvane.app beside <build>/icons/hicolor.
    const std::filesystem::path drawn =
        bundle->parent_path() / "icons" / "hicolor" / "64x64" / "apps" / (name + ".png");
    std::error_code error;
    if (std::filesystem::is_regular_file(drawn, error)) return "file://" + drawn.string();
  }
  return name;
}

const std::string& ownIconReference() {
  static const std::string reference =
      appIconReference(VelkInfo::appID, platform::processImage().executablePath());
  return reference;
}

}  // namespace solvane
