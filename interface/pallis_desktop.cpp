#include "interface/pallis_desktop.h"

#include <QDesktopServices>
#include <QThreadPool>

#include "core/pallis_text.h"
#include "interface/pallis_app_info.h"
#include "platform/file_manager.h"
#include "platform/main_bundle.h"

namespace solvane {

PallisDesktop PallisDesktop::live() {
  PallisDesktop desktop;
  desktop.vietnamese = pallisIsVietnamese();
  desktop.bundle = platform::mainBundleURL();
  desktop.operatingSystem = pallisOperatingSystem;
  desktop.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // The file manager may be started on demand, which takes a while: not on the GUI thread.
  desktop.showFile = [](const std::string& file) {
    QThreadPool::globalInstance()->start([file] { platform::revealInFileManager(file); });
  };
  return desktop;
}

}  // namespace solvane
