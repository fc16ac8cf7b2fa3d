// The tray app Solvane. The command line names a desktop action ("--action=<name>"), for launchers
// that start the app's actions without D-Bus activation, or asks for "--headless"; "--help" and
// "--version" answer and exit before anything starts. With no display to show on, the app runs without
// a desktop instead of letting Qt end it. Either way the composition root (AppServices) is built here,
// once, from the process's own services. A desktop app that finds an app without a desktop serving the
// mailbox takes the mailbox over from it; a copy that quits says why in one line on standard error.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_info.h"
#include "app/app_services.h"
#include "app/command_line.h"
#include "app/desktop_scheme.h"
#include "app/headless_app.h"
#include "app/intents/desktop_actions.h"
#include "app/mailbox_server.h"
#include "app/orvent_app.h"
#include "engine/velk_info.h"
#include "platform/display/display_probe.h"
#include "platform/private_files.h"
#include "platform/process_image.h"
#include "platform/user_folders.h"

namespace {

int runHeadless(int argc, char** argv, const std::string& reason, const std::optional<std::string>& action) {
  std::fprintf(stderr, "%s\n", solvane::headlessLine(reason).c_str());
  // A core application: no platform plugin is loaded, so nothing reaches for a display.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(solvane::AppInfo::name());
  solvane::AppServices services(solvane::AppSystem::forThisProcess(false), false);
  solvane::HeadlessApp app(services, reason, action);
  QCoreApplication::exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const std::optional<std::string> answer = solvane::CommandLine::answer(arguments)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  solvane::platform::makeNewFilesPrivate();
  // Before Qt reads the locale.
  solvane::platform::useUtf8Characters();
  const std::optional<std::string> action = solvane::DesktopActions::fromArguments(arguments);
  if (const std::optional<std::string> reason = solvane::headlessReason(
          arguments, solvane::platform::environment("QT_QPA_PLATFORM"), solvane::platform::missingDisplay)) {
    return runHeadless(argc, argv, *reason, action);
  }
  const std::optional<std::string> chosenPlatform = solvane::chosenDisplayPlatform(
      solvane::platform::environment("QT_QPA_PLATFORM"),
      solvane::platform::environment("XDG_CURRENT_DESKTOP"),
      solvane::platform::environment("WAYLAND_DISPLAY"), solvane::platform::environment("DISPLAY"));
  if (chosenPlatform) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*chosenPlatform));
  solvane::AppSystem::EarlyAnswers early = solvane::AppSystem::askEarly(true);
  QApplication application(argc, argv);
  // The programs the app starts choose their own.
  if (chosenPlatform) qunsetenv("QT_QPA_PLATFORM");
  QApplication::setApplicationName(solvane::AppInfo::name());
  // Every window's Wayland app id, so the shell puts them under the desktop entry of that name. On X11
  // the shell matches the class, the application name, against the entry's StartupWMClass.
  QGuiApplication::setDesktopFileName(
      QString::fromLatin1(solvane::VelkInfo::appID.data(), qsizetype(solvane::VelkInfo::appID.size())));
  solvane::followDesktopLook();
  // A menu-bar app: closing a panel must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  solvane::AppSystem system = solvane::AppSystem::forThisProcess(true, std::move(early));
  system.xembedTray = solvane::platform::xembedTrayPresent;
  solvane::AppServices services(std::move(system), true);
  solvane::OrventApp app(services, action);
  const solvane::MailboxServer& server = services.server();
  if (server.notHandedOver()) {
    std::fprintf(stderr, "%s\n", server.notHandedOver()->c_str());
  } else if (server.quitsAsSecondCopy()) {
    std::fprintf(stderr, "%s\n", solvane::secondCopyLine(action).c_str());
  }
  QApplication::exec();
  return server.notHandedOver() ? 1 : 0;
}
