#include "platform/file_manager.h"

#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"
#include "platform/subprocess.h"

namespace solvane::platform {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

bool showItem(const std::string& uri, const RevealOptions& options) {
  try {
    auto connection = openSessionBus(options.busAddress);
    auto proxy = busProxy(*connection, kService, kObjectPath);
    // No startup notification id: the window is raised by the file manager's own rules.
    proxy->callMethod("ShowItems")
        .onInterface(kInterface)
        .withTimeout(options.timeout)
        .withArguments(std::vector<std::string>{uri}, std::string());
    return true;
  } catch (const sdbus::Error&) {
    return false;
  }
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string fileURI(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

RevealResult revealInFileManager(const std::string& file, const RevealOptions& options) {
  if (showItem(fileURI(file), options)) return RevealResult::shownInFileManager;
  const std::string folder = std::filesystem::absolute(file).parent_path().string();
  return startDetached(options.folderOpener, {folder}) ? RevealResult::openedFolder : RevealResult::failed;
}

}  // namespace solvane::platform
