// Build step: writes the app icon as a hicolor icon theme folder for the desktop entry and the
// software centres: <folder>/<N>x<N>/apps/<app id>.png for each size given, and
// <folder>/scalable/apps/<app id>.svg for the size "scalable", with the tray's symbolic status icons
// beside it in <folder>/scalable/status.
#include <QDir>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/app_icon.h"
#include "app/tray/status_icons.h"
#include "engine/velk_info.h"

namespace {

// The drawing's own grid; the picture scales to any size.
constexpr int kSvgSide = 100;

bool writeSvg(const QString& file) {
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(QSize(kSvgSide, kSvgSide));
  svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
  svg.setTitle(QString::fromUtf8(solvane::VelkInfo::appName));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  solvane::paintAppIcon(painter, kSvgSide);
  return painter.end();
}

bool writeStatusIcons(const QString& folder) {
  const QString status = folder + "/scalable/status";
  if (!QDir().mkpath(status)) return false;
  for (solvane::StatusIcon icon : solvane::kStatusIcons) {
    const std::string file = (status + "/").toStdString() + solvane::statusIconName(icon) + ".svg";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << solvane::statusIconSvg(icon);
    if (!out.flush()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <size>|scalable...\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromUtf8(solvane::VelkInfo::appID);
  for (int i = 2; i < argc; ++i) {
    const bool scalable = std::strcmp(argv[i], "scalable") == 0;
    const int side = scalable ? 0 : std::atoi(argv[i]);
    if (!scalable && side <= 0) {
      std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
      return 2;
    }
    const QString apps =
        scalable ? folder + "/scalable/apps" : QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
    const QString file = apps + "/" + name + (scalable ? ".svg" : ".png");
    const bool written = QDir().mkpath(apps) && (scalable ? writeSvg(file) && writeStatusIcons(folder)
                                                          : solvane::appIconImage(side).save(file));
    if (!written) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
      return 1;
    }
  }
  return 0;
}
