// The menu-bar app Solvane. The command line only ever names a desktop action ("--action=<name>"),
// for launchers that start the app's actions without D-Bus activation.
#include <QApplication>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/intents/desktop_actions.h"
#include "app/orvent_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Solvane"));
  QApplication::setWindowIcon(solvane::appIcon());
  // A menu-bar app: closing a panel must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments()) arguments.push_back(argument.toStdString());
  solvane::OrventApp app(solvane::DesktopActions::fromArguments(arguments));
  QApplication::exec();
  return 0;
}
