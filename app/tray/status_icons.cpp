#include "app/tray/status_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>

#include "engine/velk_info.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

// Drawn on the 16-pixel grid of symbolic icons, in fills only: hosts recolour a symbolic picture by
// its fills. The grey reads on dark and light panels where a host draws it as it is.
constexpr std::string_view kIdleSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path fill="#808080" d="M7.03 2.07A6.5 6.5 0 1 0 14.45 9.31A5.4 5.4 0 0 1 7.03 2.07Z"/>
</svg>
)svg";

constexpr std::string_view kAwakeSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<g fill="#808080">
<circle cx="8" cy="8" r="3"/>
<rect x="7" y="0" width="2" height="3" rx="1"/>
<rect x="7" y="13" width="2" height="3" rx="1"/>
<rect x="0" y="7" width="3" height="2" rx="1"/>
<rect x="13" y="7" width="3" height="2" rx="1"/>
<rect x="7.25" y="0.5" width="1.5" height="3" rx="0.75" transform="rotate(45 8 8)"/>
<rect x="7.25" y="12.5" width="1.5" height="3" rx="0.75" transform="rotate(45 8 8)"/>
<rect x="0.5" y="7.25" width="3" height="1.5" rx="0.75" transform="rotate(45 8 8)"/>
<rect x="12.5" y="7.25" width="3" height="1.5" rx="0.75" transform="rotate(45 8 8)"/>
</g>
</svg>
)svg";

// A sun on a screen; the frame and the stand sit on whole pixels at 16.
constexpr std::string_view kAwakeDisplayOnSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<g fill="#808080">
<path fill-rule="evenodd" d="M2 1h12a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2H2a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2ZM2.5 3a0.5 0.5 0 0 0-0.5 0.5v6a0.5 0.5 0 0 0 0.5 0.5h11a0.5 0.5 0 0 0 0.5-0.5v-6a0.5 0.5 0 0 0-0.5-0.5Z"/>
<rect x="5" y="14" width="6" height="2" rx="1"/>
<circle cx="8" cy="6.5" r="2"/>
<rect x="3.5" y="6" width="1.5" height="1" rx="0.5"/>
<rect x="11" y="6" width="1.5" height="1" rx="0.5"/>
</g>
</svg>
)svg";

// A named icon with pixmaps of its own: QIcon::name() gives the theme's name, which Qt hands to a
// StatusNotifierItem host as IconName, beside the pixmaps for hosts that do not find the name.
class NamedPixmapEngine : public QIconEngine {
 public:
  NamedPixmapEngine(QString name, QIcon pixmaps) : name_(std::move(name)), pixmaps_(std::move(pixmaps)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    pixmaps_.paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return pixmaps_.pixmap(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return pixmaps_.availableSizes(mode, state);
  }
  QString iconName() override { return name_; }
  QString key() const override { return QStringLiteral("solvane-named-pixmaps"); }
  QIconEngine* clone() const override { return new NamedPixmapEngine(name_, pixmaps_); }

 private:
  QString name_;
  QIcon pixmaps_;
};

}  // namespace

StatusIcon statusIconFor(bool awake, bool keepDisplayOn) {
  if (!awake) return StatusIcon::idle;
  return keepDisplayOn ? StatusIcon::awakeDisplayOn : StatusIcon::awake;
}

std::string statusIconName(StatusIcon icon) {
  const char* state = icon == StatusIcon::idle    ? "idle"
                      : icon == StatusIcon::awake ? "awake"
                                                  : "awake-display";
  return std::string(VelkInfo::appID) + "-" + state + "-symbolic";
}

std::string_view statusIconSvg(StatusIcon icon) {
  switch (icon) {
    case StatusIcon::idle:
      return kIdleSvg;
    case StatusIcon::awake:
      return kAwakeSvg;
    case StatusIcon::awakeDisplayOn:
      return kAwakeDisplayOnSvg;
  }
  return kIdleSvg;
}

QImage statusIconImage(StatusIcon icon, int side, const QColor& ink) {
  const std::string_view svg = statusIconSvg(icon);
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  renderer.render(&p, QRectF(0, 0, side, side));
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), ink);
  return image;
}

QIcon statusTrayIcon(StatusIcon icon, bool darkScheme) {
  const QColor ink = darkScheme ? QColor(Qt::white) : QColor(Qt::black);
  const QColor halo = darkScheme ? QColor(Qt::black) : QColor(Qt::white);
  QIcon pixmaps;
  for (int side : {16, 22, 24, 32, 48, 64})
    pixmaps.addPixmap(
        QPixmap::fromImage(withHalo(statusIconImage(icon, side, ink), halo, trayHaloRadius(side))));
  return namedTrayIcon(statusIconName(icon), pixmaps);
}

std::string batteryIconName(const BatterySnapshot& snapshot) {
  const int64_t level = std::clamp<int64_t>((snapshot.percent + 5) / 10 * 10, 0, 100);
  if (level == 100 && snapshot.isPluggedIn && !snapshot.isCharging)
    return "battery-level-100-charged-symbolic";
  return "battery-level-" + std::to_string(level) + (snapshot.isCharging ? "-charging" : "") + "-symbolic";
}

QIcon namedTrayIcon(const std::string& name, const QIcon& pixmaps) {
  const QString themed = QString::fromStdString(name);
  // Only a name the host can find: one it cannot might be drawn as a blank or a "missing" picture.
  if (!QIcon::hasThemeIcon(themed)) return pixmaps;
  return QIcon(new NamedPixmapEngine(themed, pixmaps));
}

}  // namespace solvane
