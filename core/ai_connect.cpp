#include "core/ai_connect.h"

#include <system_error>

#include "core/action_error.h"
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
                                 "Thoát rồi mở lại Claude Desktop để nạp công cụ mới."));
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

namespace AIConnect {

fs::path bundledCLI(std::string_view name, const fs::path& bundle) {
  return platform::programFolder(appLocation(bundle).url) / name;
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

bool isInstalled(std::string_view serverName, const MCPClientTarget& target) {
  JSONValue::Object config;
  try {
    config = readConfig(target.configURL);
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
  JSONValue::Object config = readConfig(target.configURL);
  JSONValue::Object servers;
  const std::string& key = target.format.serversKey;
  if (auto existing = config.find(key); existing != config.end()) {
    if (const auto* members = existing->second.asObject()) servers = *members;
  }
  JSONValue::Array argValues(args.begin(), args.end());
  JSONValue::Object entry{{"command", command.string()}, {"args", std::move(argValues)}};
  if (target.format.transport) entry.insert_or_assign("type", *target.format.transport);
  servers.insert_or_assign(std::string(serverName), JSONValue(std::move(entry)));
  config.insert_or_assign(key, JSONValue(std::move(servers)));
  writeConfig(config, target.configURL);
}

void uninstall(std::string_view serverName, const MCPClientTarget& target) {
  JSONValue::Object config = readConfig(target.configURL);
  auto existing = config.find(target.format.serversKey);
  if (existing == config.end()) return;
  const auto* members = existing->second.asObject();
  if (members == nullptr) return;
  auto servers = *members;
  auto entry = servers.find(serverName);
  if (entry == servers.end()) return;
  servers.erase(entry);
  existing->second = JSONValue(std::move(servers));
  writeConfig(config, target.configURL);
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

JSONValue::Object readConfig(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return {};
  std::string bytes = platform::readWholeFile(file);
  if (bytes.empty()) return {};
  JSONValue value = JSONValue::parse(bytes);
  if (const auto* object = value.asObject()) return *object;
  if (value.asArray() != nullptr) {
    throw ActionError(file.filename().string() + " is not a JSON object; not touching it.");
  }
  throw JSONParseError("JSON text did not start with an array or an object");
}

void writeConfig(const JSONValue::Object& config, const fs::path& file) {
  const fs::path target = linkTarget(file);
  platform::createPrivateFolders(target.parent_path());
  std::error_code error;
  if (fs::exists(target, error)) {
    // Written whole like the file itself: a backup is never half a copy, and a failure leaves the old
    // backup in place.
    fs::path backup = file;
    backup += ".bak";
    platform::writeFileAtomically(backup, platform::readWholeFile(target), {.newFile = 0600});
  }
  JSONValue value(config);
  // The user's own numbers stay as they spelled them.
  std::string text = value.prettyJSON(JSONNumbers::asRead);
  if (text == "null") throw std::invalid_argument("the configuration holds a number JSON cannot express");
  platform::writeFileAtomically(target, text, {.newFile = 0600, .keepTargetMode = true});
}

}  // namespace AIConnect

}  // namespace solvane
