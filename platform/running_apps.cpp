/*
 * Pairs the user's processes with installed desktop entries by the base name of their programs. A
 * scan of the entry folders parses files into short-lived records and keeps an id, a program, a
 * chosen name and a visibility flag; process rows are then looked up in an index of those
 * programs. Order is priority throughout: earlier folders, files and entries win when an id or a
 * program repeats. Nothing here is cached, so the full lookup scans the folders again on each
 * call.
 */
#include "platform/running_apps.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii_text.h"
#include "platform/main_bundle.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSolvaneBundleIdentifier = SOLVANE_APP_ID;

// The escapes of desktop-entry string values: \s \n \t \r \\.
std::string unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    // Stepping past the escaped character keeps it from being read again: two backslashes and an n
    // give one backslash and the letter n, not a newline.
    switch (char next = value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += next;
        break;
    }
  }
  return out;
}

std::string baseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The program of an Exec line: its first word, which may be double-quoted with backslash escapes.
std::string execProgram(std::string_view exec) {
  exec = trimmed(exec, kLineBlanks);
  std::string word;
  if (!exec.empty() && exec.front() == '"') {
    for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      // An escaped quote joins the word instead of ending it. This is a second layer of escapes,
      // since parseEntry has already undone those of the value.
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
  } else {
    word = std::string(exec.substr(0, exec.find_first_of(" \t")));
  }
  // "/opt/My App/run" %U in quotes gives run; an empty line gives an empty name, which
  // desktopEntries drops.
  return baseName(word);
}

struct ParsedEntry {
  std::string type;
  std::string exec;
  std::optional<std::string> name;
  std::unordered_map<std::string, std::string> localizedNames;
  bool noDisplay = false;
  bool hidden = false;
};

// Far beyond any real desktop entry; a larger file is not read.
constexpr std::size_t kMaxEntryBytes = 1 << 20;

// None only when the text cannot be had. Missing keys keep their defaults, so a file without Type
// comes back with an empty type and the caller rejects it.
std::optional<ParsedEntry> parseEntry(const fs::path& file) {
  std::optional<std::string> text = readTextFile(file, kMaxEntryBytes);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  ParsedEntry entry;
  bool inMainGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = trimmed(line, kLineBlanks);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Other groups, such as desktop actions, have a Name and Exec of their own that would
      // overwrite the application's.
      inMainGroup = text == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    // Only the first equals sign splits, so a value may contain more of them.
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trimmed(text.substr(0, equals), kLineBlanks);
    std::string_view value = trimmed(text.substr(equals + 1), kLineBlanks);
    if (key == "Type") {
      entry.type = value;
    } else if (key == "Exec") {
      entry.exec = unescaped(value);
    } else if (key == "Name") {
      entry.name = unescaped(value);
    } else if (key.starts_with("Name[") && key.ends_with("]")) {
      // Six characters surround the language: Name[pt_BR] has 11, leaving the 5 of pt_BR. A
      // repeated language keeps its first value, while the plain keys keep their last.
      entry.localizedNames.emplace(std::string(key.substr(5, key.size() - 6)), unescaped(value));
    } else if (key == "NoDisplay") {
      entry.noDisplay = value == "true";
    } else if (key == "Hidden") {
      entry.hidden = value == "true";
    }
  }
  return entry;
}

// Tries a language's full and short forms before the next language: for pt_BR then en, Name[pt]
// beats Name[en].
std::optional<std::string> localizedName(const ParsedEntry& entry,
                                         const std::vector<std::string>& languages) {
  for (const auto& language : languages) {
    if (auto it = entry.localizedNames.find(language); it != entry.localizedNames.end()) return it->second;
    size_t underscore = language.find('_');
    if (underscore == std::string::npos) continue;
    if (auto it = entry.localizedNames.find(language.substr(0, underscore));
        it != entry.localizedNames.end()) {
      return it->second;
    }
  }
  return entry.name;
}

}  // namespace

std::vector<std::string> applicationFolders() {
  std::vector<std::string> folders{dataHome() + "/applications"};
  std::string dirs = environment("XDG_DATA_DIRS").value_or("");
  // An empty variable counts as unset.
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(start, colon - start);
    // Empty pieces, as from a doubled colon, and relative paths are skipped.
    if (!dir.empty() && dir.front() == '/') folders.push_back(dir + "/applications");
    start = colon + 1;
  }
  return folders;
}

std::vector<DesktopEntry> desktopEntries(const std::vector<std::string>& folders,
                                         const std::vector<std::string>& languages) {
  std::vector<DesktopEntry> entries;
  std::unordered_set<std::string> seen;
  for (const auto& folder : folders) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    // Entries within one folder come in a stable order, so the same machine lists the same apps.
    std::vector<fs::path> files;
    // A folder that cannot be opened sets the error at once and adds no files; a failure midway
    // keeps those already found.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".desktop" && it->is_regular_file(error)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::string id = file.lexically_relative(folder).string();
      // The extension test above guarantees the suffix is there to cut: kde/foo.desktop becomes
      // kde/foo, then kde-foo.
      id.resize(id.size() - std::string_view(".desktop").size());
      std::replace(id.begin(), id.end(), '/', '-');
      // The id is claimed before parsing, so an earlier file masks later ones even if it is
      // unreadable or no application.
      if (!seen.insert(id).second) continue;
      auto parsed = parseEntry(file);
      if (!parsed || parsed->type != "Application") continue;
      std::string program = execProgram(parsed->exec);
      if (program.empty()) continue;
      // Hidden entries stay in the list, marked not visible, so their processes can still be
      // matched.
      entries.push_back(DesktopEntry{id, std::move(program), localizedName(*parsed, languages),
                                     !parsed->noDisplay && !parsed->hidden});
    }
  }
  return entries;
}

std::vector<RunningApplication> runningApplications(const std::vector<DesktopEntry>& entries,
                                                    const ProcessTableReader& processes) {
  std::unordered_map<std::string, const DesktopEntry*> byProgram;
  // The map points into entries, which must stay unchanged while it is used. emplace keeps the
  // first entry of a program that several share.
  for (const auto& entry : entries) byProgram.emplace(entry.program, &entry);

  std::vector<RunningApplication> apps;
  for (const auto& process : processes.processes()) {
    std::string executable = processes.executablePath(process.pid);
    // Tested before the index, so a desktop entry for the same program cannot replace this row.
    if (isBundledApp(executable)) {
      // A menu-bar extra: an accessory application, never a regular one.
      apps.push_back({process.pid, std::string(kSolvaneBundleIdentifier), SOLVANE_APP_NAME, false});
      continue;
    }
    auto match = byProgram.find(baseName(executable));
    if (match == byProgram.end()) {
      // The executable path has its links resolved: if foo links to foo-2, only the first argument
      // may still say foo.
      match = byProgram.find(baseName(processes.firstArgument(process.pid)));
    }
    if (match == byProgram.end()) continue;
    const DesktopEntry& entry = *match->second;
    // One row a process, so an application with three matching processes appears three times.
    apps.push_back({process.pid, entry.id, entry.localizedName, entry.visible});
  }
  return apps;
}

std::vector<RunningApplication> runningApplications() {
  return runningApplications(desktopEntries(applicationFolders(), preferredLanguages()),
                             ProcessTableReader::current());
}

std::optional<std::string> installedApplicationName(const std::vector<DesktopEntry>& entries,
                                                    const std::string& id) {
  for (const DesktopEntry& entry : entries) {
    // An entry without any name also gives none, so none does not prove the id is absent.
    if (entry.id == id) return entry.localizedName;
  }
  return std::nullopt;
}

}  // namespace solvane::platform
