#include "platform/autostart_entry.h"

#include <cstddef>
#include <optional>
#include <sstream>

#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

}  // namespace

AutostartEntry::AutostartEntry(fs::path folder, std::string appID)
    : folder_(std::move(folder)), appID_(std::move(appID)) {}

AutostartEntry AutostartEntry::forUser(std::string appID) {
  return AutostartEntry(fs::path(configHome()) / "autostart", std::move(appID));
}

bool AutostartEntry::enabled() const {
  // Read like the mailbox's files: a link, a FIFO or a huge file is not our entry.
  std::optional<std::string> text;
  try {
    text = readPrivateFile(file(), kMaxEntryBytes);
  } catch (const std::exception&) {
    return false;
  }
  if (!text) return false;
  std::istringstream in(*text);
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
  // Whatever the umask, the entry names a program to run at login: nobody else may change it. The
  // rename replaces a link or a FIFO in its place instead of writing into it.
  writeFileAtomically(file(), text.str(), AtomicWriteMode{.newFile = 0600, .keepTargetMode = false});
}

void AutostartEntry::disable() const { fs::remove(file()); }

}  // namespace solvane::platform
