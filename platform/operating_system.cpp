#include "platform/operating_system.h"

#include <sys/utsname.h>

#include <filesystem>
#include <sstream>

#include "platform/ascii_text.h"
#include "platform/private_files.h"

namespace solvane::platform {

namespace {

// os-release values follow shell quoting without expansions.
std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      out += inner[i];
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(trimmed(text.substr(start, end - start), kLineBlanks));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || std::string_view(line).substr(0, equals) != key) continue;
    // A later assignment wins, as it would in a shell.
    found = unquoted(std::string_view(line).substr(equals + 1));
  }
  return found;
}

std::string operatingSystemName(const std::string& root) {
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    std::optional<std::string> text = readTextFile(std::filesystem::path(root) / file, 64 * 1024);
    if (!text) continue;
    std::optional<std::string> name = osReleaseValue(*text, "PRETTY_NAME");
    if (name && !name->empty()) return *name;
    // The first file that exists is the one in force, even without a name.
    break;
  }
  return "Linux";
}

std::string kernelRelease() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return names.release;
}

}  // namespace solvane::platform
