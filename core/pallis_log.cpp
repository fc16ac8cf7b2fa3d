#include "core/pallis_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::PallisLog {

std::string fileURL(std::string_view appID) {
  return platform::stateHome() + "/" + std::string(appID) + "/app.log";
}

void write(std::string_view message, std::string_view appID) { writeTo(fileURL(appID), message, currentDate()); }

std::string line(std::string_view message, Date now) {
  std::string text = isoString(now);
  text += ' ';
  for (char c : message) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else {
      text += c;
    }
  }
  text += '\n';
  return text;
}

void writeTo(const std::string& path, std::string_view message, Date now) {
  const std::string text = line(message, now);
  try {
    platform::createPrivateFolders(std::filesystem::path(path).parent_path());
  } catch (const std::exception&) {
    return;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write with O_APPEND: the line lands whole at the end even with other writers.
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

}  // namespace solvane::PallisLog
