// Registers the bundled command-line tool as an MCP server with AI clients. Claude Desktop, Cursor,
// VS Code, Windsurf and Gemini CLI keep their servers in a JSON file in the user's home folder; we
// add, replace or remove one entry under the client's servers key by editing the file's text there,
// so every other byte (comments, commas, spaces, the spelling of numbers) stays as it was, after a
// ".bak" copy of the previous content. A file the client would not read, or that its owner made
// read-only, is left untouched, and the error says why. For clients that register servers
// with a command of their own (Claude Code, Codex CLI, Gemini CLI) we only build the command line
// the user runs.
//
// Clients start the server from the absolute path we write, so the app must live somewhere lasting:
// the AI tab checks the app's location first and refuses to connect from a mounted volume. Where the
// tool is on the search path (/usr/bin/solvane from the package), that link is what we write, so
// entries survive upgrades and moves of the programs behind it.
// Stateless; called from the AI tab on the main thread.
#ifndef SOLVANE_CORE_AI_CONNECT_H_
#define SOLVANE_CORE_AI_CONNECT_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_text_document.h"
#include "core/json_value.h"

namespace solvane {

// How a client's file holds its servers.
struct MCPFileFormat {
  std::string serversKey = "mcpServers";
  // Some clients want the transport named in each entry ("type": "stdio"); none leaves it out.
  std::optional<std::string> transport;
  // What the client's reader accepts beyond strict JSON: the editors' "JSON with comments", by default.
  JSONDialect dialect = JSONDialect::withComments();

  friend bool operator==(const MCPFileFormat&, const MCPFileFormat&) = default;
};

// One AI client whose configuration file we edit.
struct MCPClientTarget {
  std::string id;
  std::string displayName;
  std::filesystem::path configURL;
  std::string restartHint;  // shown after a successful connect
  MCPFileFormat format;
  // The folder the client makes when it is installed; the AI tab offers the client only where it
  // exists. None: always offered.
  std::optional<std::filesystem::path> installFolder;

  MCPClientTarget(std::string id, std::string displayName, std::filesystem::path configURL,
                  std::string restartHint, MCPFileFormat format = {},
                  std::optional<std::filesystem::path> installFolder = std::nullopt);

  // Built afresh on each call: the hint is translated and the home folder read at that moment.
  static MCPClientTarget claudeDesktop();
  static MCPClientTarget cursor();
  static MCPClientTarget vsCode();
  static MCPClientTarget windsurf();
  static MCPClientTarget geminiCLI();
  // Claude Desktop, Cursor, VS Code, Windsurf, Gemini CLI.
  static std::vector<MCPClientTarget> all();

  // True when the client is always offered or its folder exists.
  bool isPresent() const;

  friend bool operator==(const MCPClientTarget&, const MCPClientTarget&) = default;
};

// A client that registers servers with a command of its own; the user copies the command line.
struct MCPCommandClient {
  std::string id;
  std::string displayName;
  std::string command;
  std::optional<std::filesystem::path> installFolder;  // as for MCPClientTarget

  bool isPresent() const;

  // Claude Code, Codex CLI, Gemini CLI, each with the command that registers the tool.
  static std::vector<MCPCommandClient> all(std::string_view serverName, const std::filesystem::path& tool);
};

// A client that runs hook commands at its lifecycle events, kept in a JSON settings file under
// "hooks": {"<Event>": [{"hooks": [{"type": "command", "command": ...}]}, ...]} (one matcher group per
// entry; without a "matcher" it runs for every tool). The AI tab's "Keep awake while <client> works"
// switch adds and removes our groups, with the MCP entries' rules for the file.
struct HookClientTarget {
  std::string id;  // as `solvane hook` takes it: "claude-code", "codex", "gemini-cli"
  std::string displayName;
  std::filesystem::path configURL;
  JSONDialect dialect;
  std::optional<std::filesystem::path> installFolder;  // as for MCPClientTarget
  std::vector<std::string> events;                     // the events our entry is written for

  // Built afresh on each call: the home folder is read at that moment.
  static HookClientTarget claudeCode();
  static HookClientTarget codex();
  static HookClientTarget geminiCLI();
  // Claude Code, Codex CLI, Gemini CLI.
  static std::vector<HookClientTarget> all();

  bool isPresent() const;

  friend bool operator==(const HookClientTarget&, const HookClientTarget&) = default;
};

namespace AIConnect {
enum class LocationProblem { runningFromDiskImage, translocated, notInApplications };

struct AppLocation {
  std::filesystem::path url;  // the real bundle location
  std::optional<LocationProblem> problem;
};

// The path AI clients are given for the tool <name> of the bundle at its real location: its link on the
// search path when one leads to this very tool (<prefix>/bin/<name> for an install's private folder
// <prefix>/lib/<name>, then each of `searchFolders`), else the tool in the bundle's programs folder.
std::filesystem::path bundledCLI(std::string_view name, const std::filesystem::path& bundle,
                                 const std::vector<std::filesystem::path>& searchFolders = {
                                     "/usr/bin", "/usr/local/bin"});
AppLocation appLocation(const std::filesystem::path& bundle);
// Where a translocated bundle was opened from. Linux has no translocation: always none.
std::optional<std::filesystem::path> originalPath(const std::filesystem::path& translocated);
// Plain case-sensitive prefix tests on the path as given; none means the location is fine.
std::optional<LocationProblem> classify(std::string_view path, std::string_view home);

// Never fails: an unreadable or malformed file counts as not installed.
bool isInstalled(std::string_view serverName, const MCPClientTarget& target);
// The member serverName of the servers object becomes {"command": <path>, "args": [...]} (with the
// transport where the client wants one), replacing any member of that name and any other member that
// starts an older copy of this tool (one of the same file name in a bin folder, a private lib/<name>
// folder or an app bundle's programs folder, with the same arguments); a missing file is made with it. Only
// the entry's bytes change. Throws ActionError, with nothing written, for a file that is not JSON the client
// reads ("Solvane did not change ~/.cursor/mcp.json: it is not valid JSON at line 3, column 5 (expected ','
// or '}' in object)."), not an object, or read-only; otherwise what the file system throws.
void install(std::string_view serverName, const std::filesystem::path& command,
             const std::vector<std::string>& args, const MCPClientTarget& target);
// Removes the member if present, with its comma and its lines; writes nothing when there is nothing
// to remove. Throws like install.
void uninstall(std::string_view serverName, const MCPClientTarget& target);
std::string claudeCodeCommand(std::string_view serverName, const std::filesystem::path& command);
std::string codexCommand(std::string_view serverName, const std::filesystem::path& command);
std::string geminiCommand(std::string_view serverName, const std::filesystem::path& command);

// The shell command a client's hook runs: "<tool> hook <client id>", the tool's path quoted only where
// a shell needs it.
std::string hookCommand(const std::filesystem::path& tool, std::string_view clientID);
// Ours are the groups whose one hook runs a program named like `tool` (wherever it lies) with
// "hook <client id>".
// Whether any of our hook groups is in the client's file. Never fails, like isInstalled.
bool hooksInstalled(const std::filesystem::path& tool, const HookClientTarget& target);
// Adds our group for each of the target's events after the groups already there (a group of ours with
// another path, from an app that moved, is replaced); a missing file is made with them. Only those
// bytes change. Throws like install, also for a "hooks" or event value that is not what the client
// reads.
void installHooks(const std::filesystem::path& tool, const HookClientTarget& target);
// Removes every group of ours (for any event), an event left with none, and "hooks" when nothing is
// left in it; writes nothing when there is nothing to remove. Throws like install.
void uninstallHooks(const std::filesystem::path& tool, const HookClientTarget& target);

// The file's top-level object, read in `dialect`; an empty object for a missing or empty file. Throws
// std::filesystem::filesystem_error when unreadable, JSONParseError when it does not parse or
// holds a bare value, ActionError when it holds an array. The file is never touched.
JSONValue::Object readConfig(const std::filesystem::path& file, JSONDialect dialect = JSONDialect::strict());
// Creates the folder, copies an existing file to <file>.bak, then writes the object pretty-printed
// with sorted keys and plain slashes; both writes are atomic. A file that is a symbolic link is
// written where the link points and the link is kept. A failed backup leaves the file as it was, and a
// file without write permission for its owner is not written (ActionError).
void writeConfig(const JSONValue::Object& config, const std::filesystem::path& file);

// Removes the temporary files that writes of these clients' files left when they were killed midway:
// beside each file, and where a linked file really lies. Never throws.
void removeWriteLeftovers(const std::vector<MCPClientTarget>& targets = MCPClientTarget::all()) noexcept;
// The same beside the hook clients' files.
void removeWriteLeftovers(const std::vector<HookClientTarget>& targets) noexcept;

}  // namespace AIConnect

}  // namespace solvane

#endif  // SOLVANE_CORE_AI_CONNECT_H_
