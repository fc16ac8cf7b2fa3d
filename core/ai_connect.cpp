#include "core/ai_connect.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "core/action_error.h"
#include "core/json_text_document.h"
#include "core/pallis_text.h"
#include "platform/main_bundle.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

fs::path underHome(std::string_view relative) { return fs::path(platform::homeFolder()) / relative; }

bool folderExists(const std::optional<fs::path>& folder) {
  std::error_code error;
  return !folder || fs::is_directory(*folder, error);
}

// Where the file's chain of symbolic links ends (the file itself when it is none). A configuration
// kept in a dotfiles folder and linked into place is updated there, so the link stays a link.
fs::path linkTarget(const fs::path& file) {
  fs::path current = file;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
    if (!fs::is_symlink(fs::symlink_status(current))) return current;
    fs::path target = fs::read_symlink(current);
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throw fs::filesystem_error("cannot follow symbolic link", file,
                             std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// How a file the user keeps is named in a message: from the home folder on, as "~/.cursor/mcp.json".
std::string shownPath(const fs::path& file) {
  const std::string home = platform::homeFolder();
  const std::string path = file.string();
  if (!home.empty() && path.starts_with(home + "/")) return "~" + path.substr(home.size());
  return path;
}

std::string notChanged(const fs::path& file, std::string_view why) {
  return "Solvane did not change " + shownPath(file) + ": " + std::string(why) + ".";
}

std::string notAnObject(const fs::path& file) {
  return file.filename().string() + " is not a JSON object; not touching it.";
}

}  // namespace

MCPClientTarget::MCPClientTarget(std::string id, std::string displayName, fs::path configURL,
                                 std::string restartHint, MCPFileFormat format,
                                 std::optional<fs::path> installFolder)
    : id(std::move(id)),
      displayName(std::move(displayName)),
      configURL(std::move(configURL)),
      restartHint(std::move(restartHint)),
      format(std::move(format)),
      installFolder(std::move(installFolder)) {}

bool MCPClientTarget::isPresent() const { return folderExists(installFolder); }

MCPClientTarget MCPClientTarget::claudeDesktop() {
  return MCPClientTarget("claude-desktop", "Claude Desktop",
                         underHome(".config/Claude/claude_desktop_config.json"),
                         pallisL("Quit and reopen Claude Desktop to load the new tools.",
                                 "Thoát rồi mở lại Claude Desktop để nạp công cụ mới."),
                         // Claude Desktop reads its file as strict JSON.
                         {.dialect = JSONDialect::strict()});
}

MCPClientTarget MCPClientTarget::cursor() {
  return MCPClientTarget("cursor", "Cursor", underHome(".cursor/mcp.json"),
                         pallisL("Cursor picks up the change automatically (or restart it).",
                                 "Cursor tự nhận thay đổi (hoặc mở lại Cursor)."));
}

// VS Code keeps the user's servers in mcp.json of the user profile, under "servers", and names each
// server's transport (VS Code docs, "MCP configuration reference"); the profile folder on Linux is
// ~/.config/Code/User (VS Code docs, "Settings file locations").
MCPClientTarget MCPClientTarget::vsCode() {
  return MCPClientTarget("vscode", "VS Code", underHome(".config/Code/User/mcp.json"),
                         pallisL("VS Code picks up the change automatically (or reload the window).",
                                 "VS Code tự nhận thay đổi (hoặc tải lại cửa sổ)."),
                         {.serversKey = "servers", .transport = "stdio"}, underHome(".config/Code"));
}

// Cascade reads ~/.codeium/windsurf/mcp_config.json, in Claude Desktop's "mcpServers" schema, and
// loads changes when its refresh button is pressed (Windsurf docs, "Cascade: Model Context Protocol").
MCPClientTarget MCPClientTarget::windsurf() {
  return MCPClientTarget(
      "windsurf", "Windsurf", underHome(".codeium/windsurf/mcp_config.json"),
      pallisL("Press the refresh button in Windsurf's MCP servers panel to load the new tools.",
              "Bấm nút làm mới trong bảng máy chủ MCP của Windsurf để nạp công cụ mới."),
      {}, underHome(".codeium/windsurf"));
}

// The user's settings are ~/.gemini/settings.json, servers under "mcpServers" with "command" and
// "args" (Gemini CLI docs, "MCP servers with the Gemini CLI").
MCPClientTarget MCPClientTarget::geminiCLI() {
  return MCPClientTarget(
      "gemini-cli", "Gemini CLI", underHome(".gemini/settings.json"),
      pallisL("Restart Gemini CLI to load the new tools.", "Mở lại Gemini CLI để nạp công cụ mới."), {},
      underHome(".gemini"));
}

std::vector<MCPClientTarget> MCPClientTarget::all() {
  return {claudeDesktop(), cursor(), vsCode(), windsurf(), geminiCLI()};
}

bool MCPCommandClient::isPresent() const { return folderExists(installFolder); }

std::vector<MCPCommandClient> MCPCommandClient::all(std::string_view serverName, const fs::path& tool) {
  return {
      {.id = "claude-code",
       .displayName = "Claude Code",
       .command = AIConnect::claudeCodeCommand(serverName, tool),
       .installFolder = std::nullopt},
      // Codex keeps its servers in TOML (~/.codex/config.toml), which it writes itself.
      {.id = "codex",
       .displayName = "Codex CLI",
       .command = AIConnect::codexCommand(serverName, tool),
       .installFolder = underHome(".codex")},
      {.id = "gemini-cli",
       .displayName = "Gemini CLI",
       .command = AIConnect::geminiCommand(serverName, tool),
       .installFolder = underHome(".gemini")},
  };
}

HookClientTarget HookClientTarget::claudeCode() {
  // User settings: ~/.claude/settings.json, read as strict JSON (Claude Code docs, "Hooks reference").
  return {.id = "claude-code",
          .displayName = "Claude Code",
          .configURL = underHome(".claude/settings.json"),
          .dialect = JSONDialect::strict(),
          .installFolder = underHome(".claude"),
          .events = {"UserPromptSubmit", "PreToolUse", "PostToolUse", "Stop", "SessionEnd"}};
}

HookClientTarget HookClientTarget::codex() {
  // ~/.codex/hooks.json, beside the user's config.toml, in Claude Code's shape (Codex docs, "Hooks").
  return {.id = "codex",
          .displayName = "Codex CLI",
          .configURL = underHome(".codex/hooks.json"),
          .dialect = JSONDialect::strict(),
          .installFolder = underHome(".codex"),
          .events = {"UserPromptSubmit", "PreToolUse", "PostToolUse", "Stop"}};
}

HookClientTarget HookClientTarget::geminiCLI() {
  // The user's ~/.gemini/settings.json, which takes comments (Gemini CLI docs, "Hooks reference").
  return {.id = "gemini-cli",
          .displayName = "Gemini CLI",
          .configURL = underHome(".gemini/settings.json"),
          .dialect = JSONDialect::withComments(),
          .installFolder = underHome(".gemini"),
          .events = {"BeforeAgent", "BeforeTool", "AfterTool", "AfterAgent", "SessionEnd"}};
}

std::vector<HookClientTarget> HookClientTarget::all() { return {claudeCode(), codex(), geminiCLI()}; }

bool HookClientTarget::isPresent() const { return folderExists(installFolder); }

namespace AIConnect {

fs::path bundledCLI(std::string_view name, const fs::path& bundle,
                    const std::vector<fs::path>& searchFolders) {
  const fs::path url = appLocation(bundle).url;
  const fs::path tool = platform::programFolder(url) / name;
  // An install's private folder <prefix>/lib/<name> has its own link in <prefix>/bin.
  std::vector<fs::path> folders;
  if (url.filename() == name && url.parent_path().filename() == "lib") {
    folders.push_back(url.parent_path().parent_path() / "bin");
  }
  folders.insert(folders.end(), searchFolders.begin(), searchFolders.end());
  for (const fs::path& folder : folders) {
    const fs::path link = folder / name;
    std::error_code error;
    if (fs::equivalent(link, tool, error)) return link;
  }
  return tool;
}

AppLocation appLocation(const fs::path& bundle) {
  fs::path url = bundle;
  if (url.native().find("/AppTranslocation/") != std::string::npos) {
    auto original = originalPath(url);
    if (!original) return {url, LocationProblem::translocated};
    url = *original;
  }
  return {url, classify(url.native(), platform::homeFolder())};
}

std::optional<fs::path> originalPath(const fs::path& /*translocated*/) { return std::nullopt; }

std::optional<LocationProblem> classify(std::string_view path, std::string_view home) {
  if (path.find("/AppTranslocation/") != std::string_view::npos) return LocationProblem::translocated;
  // Mounted volumes vanish on eject: macOS mounts under /Volumes, Linux desktops under /media and
  // /run/media. A running AppImage is a disk image too: its mount under /tmp goes when it quits.
  for (std::string_view volumes : {"/Volumes/", "/media/", "/run/media/", "/tmp/.mount_"}) {
    if (path.starts_with(volumes)) return LocationProblem::runningFromDiskImage;
  }
  // /opt and /usr stand in for the system's Applications folder on Linux.
  for (std::string_view applications : {"/Applications/", "/opt/", "/usr/"}) {
    if (path.starts_with(applications)) return std::nullopt;
  }
  // ~/.local stands in for the user's own Applications folder.
  for (std::string_view own : {"/Applications/", "/.local/"}) {
    if (path.starts_with(home) && path.substr(home.size()).starts_with(own)) return std::nullopt;
  }
  return LocationProblem::notInApplications;
}

namespace {

// Writes the text to the file where its links lead, after a backup of what it held beside the file
// as named; both atomically. A file without write permission for its owner is left as it is.
void writeText(std::string_view text, const fs::path& file) {
  const fs::path target = linkTarget(file);
  platform::createPrivateFolders(target.parent_path());
  struct stat info{};
  if (::stat(target.c_str(), &info) == 0) {
    // The user took away their own write permission: a choice to keep, not a hurdle to go round.
    if ((info.st_mode & S_IWUSR) == 0) throw ActionError(notChanged(file, "it is read-only"));
    // Written whole like the file itself: a backup is never half a copy, and a failure leaves the old
    // backup in place.
    fs::path backup = file;
    backup += ".bak";
    platform::writeFileAtomically(backup, platform::readWholeFile(target), {.newFile = 0600});
  }
  platform::writeFileAtomically(target, text, {.newFile = 0600, .keepTargetMode = true});
}

// The client's file as a text document; none when it is missing or empty. Throws ActionError, with
// what is wrong and where, for a file that is not JSON the client reads or not an object.
std::optional<JSONTextDocument> readDocument(const fs::path& file, JSONDialect dialect,
                                             const std::string& displayName) {
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  std::string bytes = platform::readWholeFile(file);
  if (bytes.empty()) return std::nullopt;
  try {
    JSONTextDocument document(std::move(bytes), dialect);
    if (document.value().asObject() == nullptr) throw ActionError(notAnObject(file));
    return document;
  } catch (const JSONParseError& fault) {
    const std::string where =
        " at line " + std::to_string(fault.line()) + ", column " + std::to_string(fault.column());
    if (fault.reason() == JSONTextDocument::kCommentReason) {
      throw ActionError(notChanged(file, displayName + " does not accept the comment" + where));
    }
    if (fault.reason() == JSONTextDocument::kTrailingCommaReason) {
      throw ActionError(
          notChanged(file, displayName + " does not accept the comma before a closing bracket" + where));
    }
    if (fault.line() == 0)
      throw ActionError(notChanged(file, "it is not valid JSON (" + fault.reason() + ")"));
    throw ActionError(notChanged(file, "it is not valid JSON" + where + " (" + fault.reason() + ")"));
  }
}

// Whether a servers member starts a copy of the tool `command` from an older place: a program of the
// same file name in a bin folder, a private lib/<name> folder or an app bundle's Contents/MacOS, given
// the same arguments. Other servers, even of that name elsewhere, are the user's.
bool startsAnOlderCopy(const JSONValue& member, const fs::path& command, const JSONValue::Array& args) {
  const auto* entry = member.asObject();
  if (entry == nullptr) return false;
  const auto found = entry->find("command");
  const std::string* path = found == entry->end() ? nullptr : found->second.asString();
  if (path == nullptr) return false;
  const fs::path program(*path);
  if (!program.is_absolute() || program.filename() != command.filename()) return false;
  const auto given = entry->find("args");
  const JSONValue::Array* givenArgs = given == entry->end() ? nullptr : given->second.asArray();
  if (givenArgs == nullptr || *givenArgs != args) return false;
  const fs::path folder = program.parent_path();
  return folder.filename() == "bin" ||
         (folder.filename() == command.filename() && folder.parent_path().filename() == "lib") ||
         (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents" &&
          folder.parent_path().parent_path().extension() == ".app");
}

std::optional<JSONTextDocument> readDocument(const MCPClientTarget& target) {
  return readDocument(target.configURL, target.format.dialect, target.displayName);
}

// The program of a shell command: its first word, without the quotes hookCommand puts round it.
std::string commandProgram(std::string_view command) {
  if (command.starts_with("'")) {
    std::string program;
    for (std::size_t i = 1; i < command.size(); ++i) {
      if (command[i] != '\'') {
        program += command[i];
      } else if (command.substr(i, 4) == "'\\''") {
        program += '\'';
        i += 3;
      } else {
        return program;
      }
    }
    return program;
  }
  return std::string(command.substr(0, command.find(' ')));
}

bool isOurHookGroup(const JSONValue& group, const fs::path& tool, std::string_view clientID) {
  const std::optional<JSONValue> hooks = group["hooks"];
  const JSONValue::Array* list = hooks ? hooks->asArray() : nullptr;
  if (list == nullptr || list->size() != 1) return false;
  const std::optional<JSONValue> command = list->front()["command"];
  const std::string* text = command ? command->asString() : nullptr;
  const std::string suffix = " hook " + std::string(clientID);
  if (text == nullptr || !text->ends_with(suffix)) return false;
  const std::string program = commandProgram(std::string_view(*text).substr(0, text->size() - suffix.size()));
  return fs::path(program).filename() == tool.filename();
}

// The "hooks" object of a client's settings; none when absent. Throws ActionError when it is no object.
// Points into the document's value, valid until its next edit.
const JSONValue::Object* hooksObject(const JSONTextDocument& document, const fs::path& file) {
  const JSONValue::Object* top = document.value().asObject();
  auto hooks = top->find("hooks");
  if (hooks == top->end()) return nullptr;
  if (const JSONValue::Object* object = hooks->second.asObject()) return object;
  throw ActionError(notChanged(file, "its \"hooks\" is not a JSON object"));
}

}  // namespace

bool isInstalled(std::string_view serverName, const MCPClientTarget& target) {
  JSONValue::Object config;
  try {
    config = readConfig(target.configURL, target.format.dialect);
  } catch (const std::exception&) {
    return false;
  }
  auto servers = config.find(target.format.serversKey);
  if (servers == config.end()) return false;
  const auto* members = servers->second.asObject();
  return members != nullptr && members->find(serverName) != members->end();
}

void install(std::string_view serverName, const fs::path& command, const std::vector<std::string>& args,
             const MCPClientTarget& target) {
  JSONValue::Array argValues(args.begin(), args.end());
  JSONValue::Object entry{{"command", command.string()}, {"args", argValues}};
  if (target.format.transport) entry.insert_or_assign("type", *target.format.transport);

  std::optional<JSONTextDocument> document = readDocument(target);
  if (!document) {
    // Nothing there yet: the file holds our entry alone.
    JSONValue::Object servers{{std::string(serverName), JSONValue(std::move(entry))}};
    writeConfig({{target.format.serversKey, JSONValue(std::move(servers))}}, target.configURL);
    return;
  }
  const std::string before = document->text();
  // An entry an older install of ours left under another name is replaced rather than kept beside ours.
  std::vector<std::string> older;
  if (const std::optional<JSONValue> servers = document->value()[target.format.serversKey]) {
    if (const auto* members = servers->asObject()) {
      for (const auto& [name, member] : *members) {
        if (name != serverName && startsAnOlderCopy(member, command, argValues)) older.push_back(name);
      }
    }
  }
  for (const std::string& name : older) {
    while (document->removeMember({target.format.serversKey}, name)) {
    }
  }
  document->setMember({target.format.serversKey}, serverName, JSONValue(std::move(entry)));
  if (document->text() != before) writeText(document->text(), target.configURL);
}

void uninstall(std::string_view serverName, const MCPClientTarget& target) {
  std::optional<JSONTextDocument> document = readDocument(target);
  if (!document) return;
  bool removed = false;
  // A name given twice is there twice: every one goes.
  while (document->removeMember({target.format.serversKey}, serverName)) removed = true;
  if (removed) writeText(document->text(), target.configURL);
}

std::string hookCommand(const fs::path& tool, std::string_view clientID) {
  const std::string path = tool.string();
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+';
  });
  std::string program = path;
  if (!plain) {
    program = "'";
    for (char c : path) program += c == '\'' ? std::string("'\\''") : std::string(1, c);
    program += "'";
  }
  return program + " hook " + std::string(clientID);
}

bool hooksInstalled(const fs::path& tool, const HookClientTarget& target) {
  JSONValue::Object config;
  try {
    config = readConfig(target.configURL, target.dialect);
  } catch (const std::exception&) {
    return false;
  }
  auto hooks = config.find("hooks");
  const JSONValue::Object* events = hooks == config.end() ? nullptr : hooks->second.asObject();
  if (events == nullptr) return false;
  for (const auto& [event, groups] : *events) {
    if (const JSONValue::Array* list = groups.asArray()) {
      for (const JSONValue& group : *list) {
        if (isOurHookGroup(group, tool, target.id)) return true;
      }
    }
  }
  return false;
}

void installHooks(const fs::path& tool, const HookClientTarget& target) {
  const JSONValue group =
      JSONValue::object({{"hooks", JSONValue::array({JSONValue::object(
                                       {{"type", "command"}, {"command", hookCommand(tool, target.id)}})})}});
  std::optional<JSONTextDocument> document =
      readDocument(target.configURL, target.dialect, target.displayName);
  if (!document) {
    JSONValue::Object events;
    for (const std::string& event : target.events) events.insert_or_assign(event, JSONValue::array({group}));
    writeConfig({{"hooks", JSONValue(std::move(events))}}, target.configURL);
    return;
  }
  const std::string before = document->text();
  for (const std::string& event : target.events) {
    bool present = false;
    std::vector<std::size_t> moved;
    if (const JSONValue::Object* hooks = hooksObject(*document, target.configURL)) {
      if (auto groups = hooks->find(event); groups != hooks->end()) {
        const JSONValue::Array* list = groups->second.asArray();
        if (list == nullptr)
          throw ActionError(notChanged(target.configURL, "its hooks for " + event + " are not a JSON list"));
        // Ours from elsewhere (an app that moved) go; ours from here stay as they are.
        for (std::size_t i = 0; i < list->size(); ++i) {
          if (!isOurHookGroup((*list)[i], tool, target.id)) continue;
          if ((*list)[i] == group) {
            present = true;
          } else {
            moved.push_back(i);
          }
        }
      }
    }
    for (auto i = moved.rbegin(); i != moved.rend(); ++i) document->removeElement({"hooks"}, event, *i);
    if (!present) document->appendElement({"hooks"}, event, group);
  }
  if (document->text() != before) writeText(document->text(), target.configURL);
}

void uninstallHooks(const fs::path& tool, const HookClientTarget& target) {
  std::optional<JSONTextDocument> document =
      readDocument(target.configURL, target.dialect, target.displayName);
  if (!document) return;
  const JSONValue::Object* hooks = hooksObject(*document, target.configURL);
  if (hooks == nullptr) return;
  const std::string before = document->text();
  std::vector<std::string> events;
  for (const auto& [event, groups] : *hooks) events.push_back(event);
  bool removedAll = true;
  for (const std::string& event : events) {
    const JSONValue::Array* list = (*hooksObject(*document, target.configURL)).at(event).asArray();
    if (list == nullptr) {
      removedAll = false;
      continue;
    }
    std::vector<std::size_t> ours;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (isOurHookGroup((*list)[i], tool, target.id)) ours.push_back(i);
    }
    if (ours.empty()) {
      removedAll = false;
    } else if (ours.size() == list->size()) {
      // Nothing of the user's in it: the event goes, as it came.
      while (document->removeMember({"hooks"}, event)) {
      }
    } else {
      removedAll = false;
      for (auto i = ours.rbegin(); i != ours.rend(); ++i) document->removeElement({"hooks"}, event, *i);
    }
  }
  if (removedAll && document->text() != before) {
    const JSONValue::Object* left = hooksObject(*document, target.configURL);
    if (left != nullptr && left->empty()) document->removeMember({}, "hooks");
  }
  if (document->text() != before) writeText(document->text(), target.configURL);
}

std::string claudeCodeCommand(std::string_view serverName, const fs::path& command) {
  return "claude mcp add --scope user " + std::string(serverName) + " -- \"" + command.string() + "\" mcp";
}

// "codex mcp add <server-name> -- <stdio server-command>" (Codex docs, "Model Context Protocol").
std::string codexCommand(std::string_view serverName, const fs::path& command) {
  return "codex mcp add " + std::string(serverName) + " -- \"" + command.string() + "\" mcp";
}

// "gemini mcp add [options] <name> <commandOrUrl> [args...]"; the user scope writes
// ~/.gemini/settings.json rather than the folder the command runs in (Gemini CLI docs, "MCP servers
// with the Gemini CLI", gemini mcp add).
std::string geminiCommand(std::string_view serverName, const fs::path& command) {
  return "gemini mcp add --scope user " + std::string(serverName) + " \"" + command.string() + "\" mcp";
}

JSONValue::Object readConfig(const fs::path& file, JSONDialect dialect) {
  std::error_code error;
  if (!fs::exists(file, error)) return {};
  std::string bytes = platform::readWholeFile(file);
  if (bytes.empty()) return {};
  JSONValue value = JSONTextDocument(std::move(bytes), dialect).value();
  if (const auto* object = value.asObject()) return *object;
  if (value.asArray() != nullptr) throw ActionError(notAnObject(file));
  throw JSONParseError("JSON text did not start with an array or an object");
}

void writeConfig(const JSONValue::Object& config, const fs::path& file) {
  JSONValue value(config);
  // The user's own numbers stay as they spelled them.
  std::string text = value.prettyJSON(JSONNumbers::asRead);
  if (text == "null") throw std::invalid_argument("the configuration holds a number JSON cannot express");
  writeText(text, file);
}

namespace {

void removeLeftoversBeside(const fs::path& file) noexcept {
  // The backup is written beside the file as named, the file itself where its links lead.
  const fs::path folder = file.parent_path();
  platform::removeStaleTemporaryFiles(folder);
  try {
    const fs::path real = linkTarget(file).parent_path();
    if (real != folder) platform::removeStaleTemporaryFiles(real);
  } catch (const std::exception&) {
    // A loop of links: nothing was ever written through it.
  }
}

}  // namespace

void removeWriteLeftovers(const std::vector<MCPClientTarget>& targets) noexcept {
  for (const MCPClientTarget& target : targets) removeLeftoversBeside(target.configURL);
}

void removeWriteLeftovers(const std::vector<HookClientTarget>& targets) noexcept {
  for (const HookClientTarget& target : targets) removeLeftoversBeside(target.configURL);
}

}  // namespace AIConnect

}  // namespace solvane
