// The menu-bar app Solvane. The command line names a desktop action ("--action=<name>"), for
// launchers that start the app's actions without D-Bus activation, or asks for "--headless". With no
// display to show on, the app runs without a desktop instead of letting Qt end it.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/headless_app.h"
#include "app/intents/desktop_actions.h"
#include "app/orvent_app.h"
#include "platform/display/display_probe.h"
#include "platform/private_files.h"
#include "platform/process_image.h"
#include "platform/user_folders.h"

namespace {

int runHeadless(int argc, char** argv, const std::string& reason, const std::optional<std::string>& action) {
  std::fprintf(stderr, "%s\n", solvane::headlessLine(reason).c_str());
  // A core application: no platform plugin is loaded, so nothing reaches for a display.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Solvane"));
  solvane::HeadlessApp app(reason, action);
  QCoreApplication::exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  solvane::platform::makeNewFilesPrivate();
  // Before Qt reads the locale.
  solvane::platform::useUtf8Characters();
  const std::vector<std::string> arguments(argv, argv + argc);
  const std::optional<std::string> action = solvane::DesktopActions::fromArguments(arguments);
  if (const std::optional<std::string> reason = solvane::headlessReason(
          arguments, solvane::platform::environment("QT_QPA_PLATFORM"), solvane::platform::missingDisplay)) {
    return runHeadless(argc, argv, *reason, action);
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Solvane"));
  QApplication::setWindowIcon(solvane::appIcon());
  // A menu-bar app: closing a panel must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  solvane::OrventApp app(action, solvane::platform::xembedTrayPresent);
  QApplication::exec();
  return 0;
}
