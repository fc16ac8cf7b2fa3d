#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/private_files.h"

namespace solvane::platform {

namespace {

// XDG variables count only when set to an absolute path.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
  auto value = environment(variable);
  if (value && !value->empty() && value->front() == '/') return *value;
  return homeFolder() + "/" + fallbackBelowHome;
}

// Reads XDG_DOWNLOAD_DIR="$HOME/Downloads" from user-dirs.dirs; none when absent or malformed.
std::optional<std::string> userDirsDownload() {
  std::istringstream file(readTextFile(configHome() + "/user-dirs.dirs", 64 * 1024).value_or(""));
  std::string line;
  const std::string key = "XDG_DOWNLOAD_DIR=";
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      value = homeFolder() + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      return std::nullopt;
    }
    // A download folder equal to home means "not configured" in xdg-user-dirs.
    if (value == homeFolder() || value == homeFolder() + "/") return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::mutex overrideLock;
std::optional<std::vector<std::string>> languageOverride;

}  // namespace

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string homeFolder() {
  auto home = environment("HOME");
  if (home && !home->empty()) return *home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string downloadsFolder() {
  if (auto configured = userDirsDownload()) return *configured;
  return homeFolder() + "/Downloads";
}

void overridePreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard lock(overrideLock);
  languageOverride = std::move(languages);
}

std::vector<std::string> preferredLanguages() {
  {
    std::lock_guard lock(overrideLock);
    if (languageOverride) return *languageOverride;
  }
  std::vector<std::string> languages;
  auto add = [&](std::string tag) {
    // "vi_VN.UTF-8@euro" -> "vi_VN"
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return;
    for (const auto& seen : languages) {
      if (seen == tag) return;
    }
    languages.push_back(tag);
  };
  // LANGUAGE is honoured only with a real locale, as gettext does.
  auto lcAll = environment("LC_ALL");
  auto lcMessages = environment("LC_MESSAGES");
  auto lang = environment("LANG");
  const std::string effective = lcAll && !lcAll->empty()             ? *lcAll
                                : lcMessages && !lcMessages->empty() ? *lcMessages
                                : lang                               ? *lang
                                                                     : "";
  if (auto language = environment("LANGUAGE"); language && effective != "C" && effective != "POSIX") {
    size_t start = 0;
    while (start <= language->size()) {
      size_t end = language->find(':', start);
      if (end == std::string::npos) end = language->size();
      add(language->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& value : {lcAll, lcMessages, lang}) {
    if (value) add(*value);
  }
  return languages;
}

}  // namespace solvane::platform
