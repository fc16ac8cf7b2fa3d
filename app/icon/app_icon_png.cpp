// Build step: writes the app icon as <folder>/<N>x<N>/apps/<app id>.png for each size given,
// laid out as a hicolor icon theme folder for the desktop entry.
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "app/app_icon.h"
#include "engine/velk_info.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <size>...\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int side = std::atoi(argv[i]);
    if (side <= 0) {
      std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
      return 2;
    }
    const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
    const QString file = apps + "/" + QString::fromUtf8(solvane::VelkInfo::appID) + ".png";
    if (!QDir().mkpath(apps) || !solvane::appIconImage(side).save(file)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
      return 1;
    }
  }
  return 0;
}
