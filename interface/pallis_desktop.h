// What the settings tabs take from the desktop they run on: the language, the app's bundle, the
// system a problem report names, the default handler for web and mail links, and the file manager.
// live() gives the real ones; tests pass a language of their choice, a scratch bundle and recorders.
#ifndef SOLVANE_INTERFACE_PALLIS_DESKTOP_H_
#define SOLVANE_INTERFACE_PALLIS_DESKTOP_H_

#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>

namespace solvane {

struct PallisDesktop {
  bool vietnamese = false;
  // The bundle whose tool AI clients are given and whose info dictionary holds the version.
  std::filesystem::path bundle;
  std::function<std::string()> operatingSystem;
  // Opens a web page in the browser or a mail link in the mail program; what happens is the
  // desktop's business.
  std::function<void(const QUrl&)> openURL;
  // Shows a file selected in the file manager; returns at once.
  std::function<void(const std::string& file)> showFile;

  // The process's language, the main bundle, this system, the desktop's handlers and file manager.
  static PallisDesktop live();
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_PALLIS_DESKTOP_H_
