#include "platform/autostart_entry.h"

#include <cstddef>
#include <optional>
#include <sstream>
#include <system_error>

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

std::optional<std::string> AutostartEntry::program() const {
  std::optional<std::string> text;
  try {
    text = readPrivateFile(file(), kMaxEntryBytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  bool inMainGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) inMainGroup = line == "[Desktop Entry]";
    if (!inMainGroup || !line.starts_with("Exec=")) continue;
    // execValue undone: the string's escapes, then the quoting.
    std::string quoted;
    const std::string value = line.substr(5);
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
      quoted += value[i];
    }
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    std::string program;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
      const char c = quoted[i];
      if (c == '\\' && i + 2 < quoted.size()) {
        program += quoted[++i];
      } else if (c == '%' && i + 2 < quoted.size() && quoted[i + 1] == '%') {
        program += quoted[++i];
      } else if (c == '"') {
        return std::nullopt;  // more than one word
      } else {
        program += c;
      }
    }
    return program;
  }
  return std::nullopt;
}

void AutostartEntry::followMovedProgram(const std::string& program, const std::string& name) const {
  if (!enabled()) return;
  const std::optional<std::string> started = this->program();
  std::error_code error;
  if (!started || *started == program || fs::exists(*started, error)) return;
  enable(program, name);
}

}  // namespace solvane::platform
