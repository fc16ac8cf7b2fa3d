/*
 * Turns an application id into a command ready to run, and finds the real paths of programs. A
 * desktop entry passes through in stages: execValue picks the Exec line, execWords splits it,
 * withoutFieldCodes cleans each word, and desktopEntryCommand replaces the first word with the
 * program found. Failure at any stage gives none, not an exception, from the file system calls
 * made here.
 */
#include "platform/app_launch.h"

#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/private_files.h"
#include "platform/subprocess.h"
#include "platform/user_folders.h"

namespace solvane::platform {

namespace {

namespace fs = std::filesystem;

// The words of an Exec value: blanks separate, double quotes group, and inside quotes a backslash
// escapes the next character.
std::vector<std::string> execWords(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        // A backslash as the very last character has nothing to escape and is kept as it is by the
        // branch below.
        word += exec[++i];
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = true;
      // Marks a word even if nothing follows between the quotes, so "" yields an empty word.
      // Quotes may also open inside a word: a"b c"d is the single word ab cd.
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Field codes stand for files and URLs the launcher would pass; the app is started without any.
std::optional<std::string> withoutFieldCodes(const std::string& word) {
  // A word that is only a code vanishes, as %U does. Inside a longer word just the code goes:
  // --file=%f becomes --file=, while 100%% becomes 100%.
  if (word.size() == 2 && word[0] == '%' && word[1] != '%') return std::nullopt;
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%' && i + 1 < word.size()) {
      if (word[i + 1] == '%') out += '%';
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

std::optional<std::string> execValue(const fs::path& file) {
  std::optional<std::string> text = readTextFile(file, 1 << 20);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line;
  bool inMainGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Other groups, such as those of extra actions, can hold an Exec of their own; only the main
      // group's first one counts.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    std::string_view view(line);
    const size_t equals = view.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = view.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key != "Exec") continue;
    std::string_view value = view.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ownExecutablePath() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

std::optional<std::string> resolvedPath(const std::string& path) {
  std::error_code error;
  // canonical() needs each part of the path to exist; the error_code forms report a missing one
  // without throwing.
  fs::path resolved = fs::canonical(fs::absolute(path, error), error);
  if (error) return std::nullopt;
  return resolved.string();
}

std::optional<std::vector<std::string>> desktopEntryCommand(const std::string& desktopID,
                                                            const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const fs::path file = fs::path(folder) / (desktopID + ".desktop");
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;
    // The first entry of that id hides the ones in less important folders, even when it is unusable.
    std::optional<std::string> exec = execValue(file);
    if (!exec) return std::nullopt;
    std::vector<std::string> command;
    for (const std::string& word : execWords(*exec)) {
      if (std::optional<std::string> kept = withoutFieldCodes(word); kept && !kept->empty()) {
        command.push_back(*kept);
      }
    }
    // Empty words were dropped above, so an Exec of nothing but field codes ends up here, before
    // front() is used.
    if (command.empty()) return std::nullopt;
    std::optional<std::string> program = programInPath(command.front());
    if (!program) return std::nullopt;
    command.front() = *program;
    return command;
  }
  return std::nullopt;
}

}  // namespace solvane::platform
