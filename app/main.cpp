// The menu-bar app Solvane. Nothing is read from the command line.
#include <QApplication>

#include "app/app_icon.h"
#include "app/orvent_app.h"
#include "platform/private_files.h"

int main(int argc, char** argv) {
  solvane::platform::makeNewFilesPrivate();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Solvane"));
  QApplication::setWindowIcon(solvane::appIcon());
  // A menu-bar app: closing a panel must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  solvane::OrventApp app;
  QApplication::exec();
  return 0;
}
