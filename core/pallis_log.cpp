#include "core/pallis_log.h"

#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::PallisLog {

std::string fileURL(std::string_view appID) {
  return platform::stateHome() + "/" + std::string(appID) + "/app.log";
}

std::string shownFileURL(std::string_view appID) {
  std::string file = fileURL(appID);
  // An append of nothing creates what is missing and leaves a file with lines as it is.
  platform::appendToFile(file, {});
  return file;
}

void write(std::string_view message, std::string_view appID) {
  writeTo(fileURL(appID), message, currentDate());
}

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
  platform::appendToFile(path, line(message, now));
}

}  // namespace solvane::PallisLog
