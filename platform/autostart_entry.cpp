#include "platform/autostart_entry.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::platform {

namespace fs = std::filesystem;

AutostartEntry::AutostartEntry(fs::path folder, std::string appID)
    : folder_(std::move(folder)), appID_(std::move(appID)) {}

AutostartEntry AutostartEntry::forUser(std::string appID) {
  return AutostartEntry(fs::path(configHome()) / "autostart", std::move(appID));
}

bool AutostartEntry::enabled() const {
  std::ifstream in(file());
  if (!in) return false;
  bool inMainGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

std::string AutostartEntry::execValue(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // a lone "%" would start a field code
    quoted += c;
  }
  quoted += '"';
  // The key's value is read as a string first, which takes one level of backslashes away.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

void AutostartEntry::enable(const std::string& program, const std::string& name) const {
  createPrivateFolders(folder_);
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << name << "\n"
       << "Exec=" << execValue(program) << "\n"
       << "Terminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  fs::path target = file();
  fs::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    // Whatever the umask, the entry names a program to run at login: nobody else may change it.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
    out << text.str();
    out.flush();
    if (!out) {
      throw fs::filesystem_error("cannot write the autostart entry", temporary,
                                 std::error_code(errno ? errno : EIO, std::generic_category()));
    }
  }
  fs::rename(temporary, target);
}

void AutostartEntry::disable() const { fs::remove(file()); }

}  // namespace solvane::platform
