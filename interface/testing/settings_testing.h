// Test support for the settings tabs: a record of the app as the tabs read it, and a desktop that
// records the links it is asked to open and the files it is asked to show instead of reaching them.
#ifndef SOLVANE_INTERFACE_TESTING_SETTINGS_TESTING_H_
#define SOLVANE_INTERFACE_TESTING_SETTINGS_TESTING_H_

#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "interface/pallis_app_info.h"
#include "interface/pallis_desktop.h"

namespace solvane::test_support {

inline PallisAppInfo sampleAppInfo(const std::string& website = "https://fennick.com/solvane/",
                                   std::optional<QUrl> terms = std::nullopt,
                                   std::vector<std::string> acknowledgements = {}) {
  return PallisAppInfo("Solvane", "solvane", "solvane", "com.fennick.solvane",
                       QUrl("https://fennick.com/solvane/privacy.html"),
                       QUrl(QString::fromStdString(website)), "support@fennick.com",
                       "Solvane collects no data.", std::move(terms), std::move(acknowledgements));
}

// Must outlive the desktops it makes.
class RecordingDesktop {
 public:
  std::vector<QUrl> opened;
  std::vector<std::string> shown;

  PallisDesktop make(bool vietnamese, const std::filesystem::path& bundle,
                     std::string operatingSystem = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64") {
    PallisDesktop desktop;
    desktop.vietnamese = vietnamese;
    desktop.bundle = bundle;
    desktop.operatingSystem = [operatingSystem] { return operatingSystem; };
    desktop.openURL = [this](const QUrl& url) { opened.push_back(url); };
    desktop.showFile = [this](const std::string& file) { shown.push_back(file); };
    return desktop;
  }
};

}  // namespace solvane::test_support

#endif  // SOLVANE_INTERFACE_TESTING_SETTINGS_TESTING_H_
