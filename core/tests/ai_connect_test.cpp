/*
 * Checks how the tool is connected to AI clients as an MCP server: which path the clients are
 * given, where their configuration files lie, and how an entry is written into those files and
 * taken out again. The tests that edit files put a text into a scratch folder, run install or
 * uninstall, and then compare the file, its .bak copy and the permissions. Tests that use the
 * built-in client list point HOME at another folder before asking for it, because the paths are
 * built from HOME at that moment. The fixture's tests build a target of their own and leave HOME
 * alone. A refused edit is expected as an exception, with the file left as it was.
 */
#include "core/ai_connect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/action_error.h"
#include "platform/private_files.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using Problem = AIConnect::LocationProblem;

using test_support::writeFile;

// For files in plain JSON, compared by value so that layout does not matter. Files with comments
// or trailing commas are read with `AIConnect::readConfig` and the client's dialect instead.
JSONValue parsed(const fs::path& file) { return JSONValue::parse(platform::readWholeFile(file)); }

// A scratch home holding the client `id`'s file with `content`, for as long as it lives.
struct ClientFileAtHome {
  // Initialization follows the order in which the members are declared: the folder, then HOME,
  // then the target, whose path is built from HOME. If the target came before the variable, it
  // would name the file in the real home and the tests would write there.
  ClientFileAtHome(const std::string& id, const std::string& content)
      : home(), variable("HOME", home.path().string()), target(targetOf(id)) {
    writeFile(target.configURL, content);
  }
  // Returns a copy, since the list is local. An id that is not in the list would dereference its
  // end, so callers must pass a known one.
  static MCPClientTarget targetOf(const std::string& id) {
    const std::vector<MCPClientTarget> all = MCPClientTarget::all();
    return *std::ranges::find_if(all, [&](const auto& t) { return t.id == id; });
  }

  // The order of these three members is needed by the constructor; do not sort them.
  test_support::ScratchFolder home;
  test_support::ScopedEnvironment variable;
  MCPClientTarget target;
};

// GoogleTest makes a new fixture object for each test, so each one starts with an empty scratch
// folder.
class AIConnectFilesTest : public ::testing::Test {
 protected:
  // The path comes from the scratch folder directly, without HOME. The id stays "cursor" even when
  // `relative` names another client's file.
  MCPClientTarget target(const char* relative = ".cursor/mcp.json") {
    return MCPClientTarget("cursor", "Cursor", root_ / relative, "hint");
  }
  // The suffix is added to the whole file name: mcp.json becomes mcp.json.bak, not mcp.bak.
  fs::path backupOf(const MCPClientTarget& t) { return fs::path(t.configURL.string() + ".bak"); }

  const fs::path tool_ = "/opt/Solvane.app/Contents/MacOS/solvane";
  test_support::ScratchFolder folder_;
  // Has to stay below `folder_`, from which it is initialized.
  const fs::path root_ = folder_.path();
};

TEST(AIConnectTest, ClassifiesLocationsByPlainPrefixes) {
  // Chosen so that /home/anna begins with the same letters. A prefix test that did not stop at a
  // slash would take that user's folders for this home.
  const std::string home = "/home/an";
  struct Case {
    const char* path;
    std::optional<Problem> expected;
  };
  // The cases fix the rules and their order. Translocation wins over a disk image: a path under
  // /Volumes with AppTranslocation in it is translocated. The Applications folder itself is not a
  // place inside it, and letter case counts. The mount folder is matched with its underscore, so
  // .mount_SolvaXy12 is a disk image while .mountain is just a folder in /tmp.
  const Case cases[] = {
      {.path = "/Applications/Solvane.app", .expected = std::nullopt},
      {.path = "/Applications", .expected = Problem::notInApplications},
      {.path = "/applications/Solvane.app", .expected = Problem::notInApplications},
      {.path = "/home/an/Applications/Solvane.app", .expected = std::nullopt},
      {.path = "/home/an/Downloads/Solvane.app", .expected = Problem::notInApplications},
      {.path = "/Volumes/Solvane/Solvane.app", .expected = Problem::runningFromDiskImage},
      {.path = "/Volumes/x/AppTranslocation/ABC/d/Solvane.app", .expected = Problem::translocated},
      {.path = "/private/var/folders/AppTranslocation/ABC/d/Solvane.app", .expected = Problem::translocated},
      // Linux stand-ins.
      {.path = "/opt/Solvane.app", .expected = std::nullopt},
      {.path = "/usr/lib/solvane/Solvane.app", .expected = std::nullopt},
      {.path = "/home/an/.local/lib/Solvane.app", .expected = std::nullopt},
      {.path = "/home/anna/.local/Solvane.app", .expected = Problem::notInApplications},
      {.path = "/media/an/USB/Solvane.app", .expected = Problem::runningFromDiskImage},
      {.path = "/run/media/an/USB/Solvane.app", .expected = Problem::runningFromDiskImage},
      {.path = "/tmp/Solvane.app", .expected = Problem::notInApplications},
      {.path = "/tmp/.mount_SolvaXy12/Solvane.app", .expected = Problem::runningFromDiskImage},
      {.path = "/tmp/.mountain/Solvane.app", .expected = Problem::notInApplications},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty result means that the place is fine, so it is compared as a value like the problems
    // are.
    EXPECT_EQ(AIConnect::classify(c.path, home), c.expected);
  }
}

TEST(AIConnectTest, TranslocatedBundleStaysTranslocatedOnLinux) {
  fs::path bundle = "/private/var/folders/x/AppTranslocation/ABC/d/Solvane.app";
  // No original place can be found for a translocated bundle here, so the location keeps the path
  // it was given and reports the problem instead of pointing somewhere else.
  auto location = AIConnect::appLocation(bundle);
  EXPECT_EQ(location.url, bundle);
  EXPECT_EQ(location.problem, Problem::translocated);
  EXPECT_EQ(AIConnect::originalPath(bundle), std::nullopt);
  // For a .app bundle the tool lies in Contents/MacOS below it.
  EXPECT_EQ(AIConnect::bundledCLI("solvane", "/opt/Solvane.app"),
            fs::path("/opt/Solvane.app/Contents/MacOS/solvane"));
}

// Clients are given the tool's link on the search path when it leads to this very tool, so that their
// entries outlive an upgrade or a move of the programs behind it.
TEST(AIConnectTest, TheToolIsNamedByItsLinkOnTheSearchPathWhenThatLeadsToIt) {
  test_support::ScratchFolder root;
  // Two layouts are supported: an installed folder holds the tool directly, a bundle holds it in
  // Contents/MacOS.
  const fs::path installed = root.path() / "usr/lib/solvane";
  const fs::path built = root.path() / "build/Solvane.app";
  // Both copies have the same content on purpose. A comparison of contents would take one for the
  // other, while the cases below expect the link to lead to this very file.
  writeFile(installed / "solvane", "tool");
  writeFile(built / "Contents/MacOS/solvane", "tool");
  writeFile(root.path() / "other/solvane", "another tool");
  const fs::path bin = root.path() / "usr/bin";
  const fs::path local = root.path() / "usr/local/bin";
  fs::create_directories(bin);
  fs::create_directories(local);
  struct Case {
    const char* name;
    fs::path bundle;
    fs::path binLink;    // what bin/solvane leads to; empty: none there
    fs::path localLink;  // what local/bin/solvane leads to; empty: none there
    fs::path expected;
  };
  // The expected value is the link's own path, not what it resolves to. The relative link in
  // usr/bin resolves from its own folder: ../lib/solvane/solvane is usr/lib/solvane/solvane. In
  // the chained case both folders lead to the tool and the first one searched is returned. A link
  // to another copy, to another program or to nothing is passed over, and the tool's real path is
  // used.
  const Case cases[] = {
      {.name = "the package's link",
       .bundle = installed,
       .binLink = "../lib/solvane/solvane",
       .expected = bin / "solvane"},
      {.name = "a link through another link",
       .bundle = installed,
       .binLink = local / "solvane",
       .localLink = installed / "solvane",
       .expected = bin / "solvane"},
      {.name = "a link in the second folder",
       .bundle = installed,
       .localLink = installed / "solvane",
       .expected = local / "solvane"},
      {.name = "the link leads to another copy",
       .bundle = built,
       .binLink = "../lib/solvane/solvane",
       .expected = built / "Contents/MacOS/solvane"},
      {.name = "another program of that name",
       .bundle = installed,
       .binLink = root.path() / "other/solvane",
       .expected = installed / "solvane"},
      {.name = "a dangling link",
       .bundle = installed,
       .binLink = "../lib/gone/solvane",
       .expected = installed / "solvane"},
      {.name = "no link at all", .bundle = installed, .expected = installed / "solvane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the links of the round before, since a link cannot be created over an existing one.
    // Removing a path that is not there is no error, and removing a link leaves its target alone.
    fs::remove(bin / "solvane");
    fs::remove(local / "solvane");
    if (!c.binLink.empty()) fs::create_symlink(c.binLink, bin / "solvane");
    if (!c.localLink.empty()) fs::create_symlink(c.localLink, local / "solvane");
    EXPECT_EQ(AIConnect::bundledCLI("solvane", c.bundle, {bin, local}), c.expected);
  }
  // An install's own prefix is searched first, whatever else is on the search path.
  fs::remove(bin / "solvane");
  fs::create_symlink("../lib/solvane/solvane", bin / "solvane");
  // The list of folders is empty, yet the link is found: for a tool in usr/lib/solvane the folder
  // usr/bin of the same prefix is looked at without being named.
  EXPECT_EQ(AIConnect::bundledCLI("solvane", installed, {}), bin / "solvane");
  // The same link is there, but it leads to the installed copy, so the built bundle keeps its own
  // path.
  EXPECT_EQ(AIConnect::bundledCLI("solvane", built, {}), built / "Contents/MacOS/solvane");
}

// The path stands in double quotes in each of these commands, whether or not it has a space; hook
// commands differ, as they quote where needed. The server's name and the "mcp" argument stay bare.
TEST(AIConnectTest, ClaudeCodeCommandQuotesOnlyThePath) {
  EXPECT_EQ(
      AIConnect::claudeCodeCommand("solvane", "/home/an/My Apps/Solvane.app/Contents/MacOS/solvane"),
      "claude mcp add --scope user solvane -- \"/home/an/My Apps/Solvane.app/Contents/MacOS/solvane\" mcp");
}

// The clients' syntax differs: Codex takes no scope but wants "--" before the program, while
// Gemini takes a scope and has no "--".
TEST(AIConnectTest, OtherClientsCommandsQuoteOnlyThePath) {
  const fs::path tool = "/home/an/My Apps/Solvane.app/Contents/MacOS/solvane";
  EXPECT_EQ(AIConnect::codexCommand("solvane", tool),
            "codex mcp add solvane -- \"/home/an/My Apps/Solvane.app/Contents/MacOS/solvane\" mcp");
  EXPECT_EQ(
      AIConnect::geminiCommand("solvane", tool),
      "gemini mcp add --scope user solvane \"/home/an/My Apps/Solvane.app/Contents/MacOS/solvane\" mcp");
}

TEST(AIConnectTest, FixedTargetsLiveUnderTheHomeFolder) {
  // Set before the list is asked for below. The checks compare paths and need no files in this
  // folder.
  test_support::ScopedEnvironment home("HOME", "/home/an");
  // `transport` is empty where the client's entries carry no "type", and `installFolder` is empty
  // where the client is offered without looking for a folder.
  struct Case {
    const char* id;
    const char* displayName;
    const char* config;
    const char* serversKey;
    std::optional<std::string> transport;
    std::optional<fs::path> installFolder;
  };
  // The install folder need not be the configuration file's own folder: for VS Code it is
  // .config/Code, one level above User, where mcp.json lies. For Windsurf and Gemini CLI the two
  // are the same.
  const Case cases[] = {
      {"claude-desktop", "Claude Desktop", "/home/an/.config/Claude/claude_desktop_config.json", "mcpServers",
       std::nullopt, std::nullopt},
      {"cursor", "Cursor", "/home/an/.cursor/mcp.json", "mcpServers", std::nullopt, std::nullopt},
      {"vscode", "VS Code", "/home/an/.config/Code/User/mcp.json", "servers", "stdio",
       "/home/an/.config/Code"},
      {"windsurf", "Windsurf", "/home/an/.codeium/windsurf/mcp_config.json", "mcpServers", std::nullopt,
       "/home/an/.codeium/windsurf"},
      {"gemini-cli", "Gemini CLI", "/home/an/.gemini/settings.json", "mcpServers", std::nullopt,
       "/home/an/.gemini"},
  };
  auto all = MCPClientTarget::all();
  // Stops the test when a client was added or removed, since the loop reads both lists with the
  // same index.
  ASSERT_EQ(all.size(), std::size(cases));
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(all[i].id, cases[i].id);
    EXPECT_EQ(all[i].displayName, cases[i].displayName);
    EXPECT_EQ(all[i].configURL, fs::path(cases[i].config));
    EXPECT_EQ(all[i].format.serversKey, cases[i].serversKey);
    EXPECT_EQ(all[i].format.transport, cases[i].transport);
    EXPECT_EQ(all[i].installFolder, cases[i].installFolder);
    // The wording of the hint is left free; it just has to exist.
    EXPECT_FALSE(all[i].restartHint.empty());
  }
}

// Clients beyond the first two are offered only where their folder exists; a file in the folder's
// place does not count.
TEST(AIConnectTest, ClientsArePresentWhereTheirFolderExists) {
  test_support::ScratchFolder home;
  test_support::ScopedEnvironment variable("HOME", home.path().string());
  // Both lists are built again on each call, so that folders made or removed in between are seen.
  // The "command:" prefix keeps the two apart, because gemini-cli occurs in each of them.
  auto presentIds = [] {
    std::vector<std::string> ids;
    for (const auto& target : MCPClientTarget::all()) {
      if (target.isPresent()) ids.push_back(target.id);
    }
    for (const auto& client : MCPCommandClient::all("solvane", "/opt/Solvane.app/Contents/MacOS/solvane")) {
      if (client.isPresent()) ids.push_back("command:" + client.id);
    }
    return ids;
  };
  // In an empty home three clients are still offered: these do not depend on a folder.
  EXPECT_EQ(presentIds(), (std::vector<std::string>{"claude-desktop", "cursor", "command:claude-code"}));

  // Folders alone, without a configuration file in them, have to be enough. The .gemini folder
  // brings in two entries, one for the file and one for the command.
  fs::create_directories(home.path() / ".config/Code");
  fs::create_directories(home.path() / ".codeium/windsurf");
  fs::create_directories(home.path() / ".gemini");
  fs::create_directories(home.path() / ".codex");
  EXPECT_EQ(presentIds(),
            (std::vector<std::string>{"claude-desktop", "cursor", "vscode", "windsurf", "gemini-cli",
                                      "command:claude-code", "command:codex", "command:gemini-cli"}));

  // The folder has to go first, because a file cannot be written over it.
  fs::remove_all(home.path() / ".codex");
  writeFile(home.path() / ".codex", "not a folder");
  fs::remove_all(home.path() / ".codeium/windsurf");
  EXPECT_EQ(presentIds(), (std::vector<std::string>{"claude-desktop", "cursor", "vscode", "gemini-cli",
                                                    "command:claude-code", "command:gemini-cli"}));
  // The full list also holds clients that are not present: Codex is no longer offered at this
  // point, yet it still stands at index 1, between Claude Code and Gemini CLI.
  const auto commands = MCPCommandClient::all("solvane", "/opt/Solvane.app/Contents/MacOS/solvane");
  EXPECT_EQ(commands[1].command, "codex mcp add solvane -- \"/opt/Solvane.app/Contents/MacOS/solvane\" mcp");
  EXPECT_EQ(commands[2].command,
            "gemini mcp add --scope user solvane \"/opt/Solvane.app/Contents/MacOS/solvane\" mcp");
}

// Each added client's own file, already in the writer's layout, with the user's other settings and
// servers: connect adds our entry in the client's shape after a backup, and disconnect gives back the
// very bytes.
TEST(AIConnectTest, EachAddedClientsFileKeepsEveryOtherByte) {
  // `entry` is the value expected under the name "solvane" once the client is connected.
  struct Case {
    const char* id;
    std::string original;
    JSONValue entry;
  };
  const std::string tool = "/opt/Solvane.app/Contents/MacOS/solvane";
  // VS Code's entry carries a "type" because its format names a transport; the other two have just
  // the command and its arguments. The originals contain numbers that a detour through floating
  // point would change: 30.0 could come back as 30, and 9007199254740993 is 2^53 + 1, which a
  // double rounds to 9007199254740992.
  const std::vector<Case> cases{
      {.id = "vscode",
       .original = "{\n"
                   "  \"inputs\": [\n"
                   "    {\n"
                   "      \"id\": \"token\",\n"
                   "      \"type\": \"promptString\"\n"
                   "    }\n"
                   "  ],\n"
                   "  \"servers\": {\n"
                   "    \"other\": {\n"
                   "      \"command\": \"/usr/bin/other\",\n"
                   "      \"timeout\": 30.0,\n"
                   "      \"type\": \"stdio\"\n"
                   "    }\n"
                   "  }\n"
                   "}",
       .entry =
           JSONValue::object({{"type", "stdio"}, {"command", tool}, {"args", JSONValue::array({"mcp"})}})},
      {.id = "windsurf",
       .original = "{\n"
                   "  \"mcpServers\": {\n"
                   "    \"github\": {\n"
                   "      \"disabled\": false,\n"
                   "      \"serverUrl\": \"https://example.com/mcp\"\n"
                   "    }\n"
                   "  }\n"
                   "}",
       .entry = JSONValue::object({{"command", tool}, {"args", JSONValue::array({"mcp"})}})},
      {.id = "gemini-cli",
       .original = "{\n"
                   "  \"mcpServers\": {},\n"
                   "  \"model\": {\n"
                   "    \"name\": \"gemini-2.5-flash\"\n"
                   "  },\n"
                   "  \"seed\": 9007199254740993,\n"
                   "  \"theme\": \"Dracula\"\n"
                   "}",
       .entry = JSONValue::object({{"command", tool}, {"args", JSONValue::array({"mcp"})}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ClientFileAtHome client(c.id, c.original);
    const MCPClientTarget& target = client.target;
    const fs::path backup = target.configURL.string() + ".bak";

    // The whole path is run per client: connect, look at the file and its backup, disconnect, and
    // compare with the first bytes.
    AIConnect::install("solvane", tool, {"mcp"}, target);
    EXPECT_TRUE(AIConnect::isInstalled("solvane", target));
    EXPECT_EQ(platform::readWholeFile(backup), c.original);
    // The expected file is the original with one entry put in, so the comparison also fails when
    // another setting was lost, changed or added. The objects are copied, changed and wrapped
    // again from the inside out.
    JSONValue expected = JSONValue::parse(c.original);
    JSONValue::Object config = *expected.asObject();
    JSONValue::Object servers = *config.at(target.format.serversKey).asObject();
    servers.insert_or_assign("solvane", c.entry);
    config.insert_or_assign(target.format.serversKey, JSONValue(servers));
    EXPECT_EQ(parsed(target.configURL), JSONValue(config));
    struct stat info{};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    // The backup holds a full copy of the user's settings and must be readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    AIConnect::uninstall("solvane", target);
    EXPECT_FALSE(AIConnect::isInstalled("solvane", target));
    // Compared as text: key order, the spelling of numbers and the absent newline at the end all
    // have to come back.
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.original);
  }
}

// Editors' files with comments and trailing commas, as VS Code and the others read them: connect adds
// our entry and touches nothing else, disconnect gives back the very bytes.
TEST(AIConnectTest, FilesWithCommentsAndTrailingCommasRoundTripByteForByte) {
  struct Case {
    const char* id;
    std::string original;
  };
  // Each case has another layout to keep: tabs with comments and trailing commas at several
  // levels; a comment behind the last server and one behind the closing bracket; Windows line ends
  // with an empty servers object; and everything on one line with trailing commas.
  const std::vector<Case> cases{
      {.id = "vscode",
       .original = "// Settings for MCP servers\n"
                   "{\n"
                   "\t\"servers\": {\n"
                   "\t\t/* the team's linter */\n"
                   "\t\t\"lint\": {\n"
                   "\t\t\t\"type\": \"stdio\",\n"
                   "\t\t\t\"command\": \"npx\", // from npm\n"
                   "\t\t\t\"args\": [\"-y\", \"linter@1.0\",],\n"
                   "\t\t\t\"timeout\": 30.0,\n"
                   "\t\t},\n"
                   "\t},\n"
                   "\t\"inputs\": [],\n"
                   "}\n"},
      {.id = "cursor",
       .original = "{\n"
                   "  \"mcpServers\": {\n"
                   "    \"github\": { \"url\": \"https://example.com/mcp\" } // remote\n"
                   "  } /* end of servers */\n"
                   "}"},
      {.id = "windsurf",
       .original = "{\r\n"
                   "    // nothing yet\r\n"
                   "    \"mcpServers\": {},\r\n"
                   "    \"seed\": 9007199254740993,\r\n"
                   "}\r\n"},
      {.id = "gemini-cli",
       .original = "{\"theme\": \"Dracula\", /* short */ \"mcpServers\": {\"a\": {\"command\": \"a\"},},}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ClientFileAtHome client(c.id, c.original);
    const MCPClientTarget& target = client.target;

    AIConnect::install("solvane", "/opt/Solvane.app/Contents/MacOS/solvane", {"mcp"}, target);
    EXPECT_TRUE(AIConnect::isInstalled("solvane", target));
    const std::string connected = platform::readWholeFile(target.configURL);
    EXPECT_EQ(platform::readWholeFile(target.configURL.string() + ".bak"), c.original);
    // Only bytes were added: the original is the connected text with our entry (and a comma) cut out.
    size_t matched = 0;
    // Walks the new text once and moves on in the original at each matching character. The count
    // reaches the full length exactly when the original can be got by deleting characters from the
    // new text. For "ab" in "axb" it goes 1, 1, 2; a lost or changed character would leave it
    // short.
    for (char ch : connected) {
      if (matched < c.original.size() && ch == c.original[matched]) ++matched;
    }
    EXPECT_EQ(matched, c.original.size()) << connected;
    // The user's comments are still in the file, so it has to be read with the client's dialect
    // and not with the plain parser.
    const JSONValue servers = *AIConnect::readConfig(target.configURL, target.format.dialect)
                                   .at(target.format.serversKey)
                                   .asObject()
                                   ->at("solvane")
                                   .asObject();
    EXPECT_EQ(servers["command"], JSONValue("/opt/Solvane.app/Contents/MacOS/solvane"));

    AIConnect::uninstall("solvane", target);
    EXPECT_FALSE(AIConnect::isInstalled("solvane", target));
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.original);
  }
}

// A file its owner made read-only stays as it is, connected or not, and the message says so.
TEST(AIConnectTest, AReadOnlyFileIsNotRewritten) {
  test_support::ScratchFolder home;
  test_support::ScopedEnvironment variable("HOME", home.path().string());
  const MCPClientTarget target = MCPClientTarget::cursor();
  // Three starting points: no entry yet, an entry of ours, and an empty file. The empty one would
  // count as an empty object if it could be written, so it checks that the read-only rule holds
  // there too.
  for (const std::string& content :
       {std::string(R"({"mcpServers": {}})"),
        std::string(R"({"mcpServers": {"solvane": {"command": "/x"}}})"), std::string()}) {
    SCOPED_TRACE(content);
    // The file of the round before is read-only and could not be opened for writing. Deleting it
    // needs permission on the folder alone.
    fs::remove(target.configURL);
    writeFile(target.configURL, content);
    ASSERT_EQ(::chmod(target.configURL.c_str(), 0444), 0);
    // Connecting has to fail for all three contents. Disconnecting has to fail just where there is
    // an entry to remove, which is the second content.
    for (bool connect : {true, false}) {
      try {
        if (connect) {
          AIConnect::install("solvane", "/opt/s", {"mcp"}, target);
        } else {
          AIConnect::uninstall("solvane", target);
        }
        // Disconnecting a file without our entry changes nothing and needs no write.
        if (!connect && content.find("solvane") == std::string::npos) continue;
        // Reached when a call that needed to write came back without an exception.
        ADD_FAILURE() << "no error";
      } catch (const ActionError& error) {
        EXPECT_EQ(error.message(), "Solvane did not change ~/.cursor/mcp.json: it is read-only.");
      }
    }
    EXPECT_EQ(platform::readWholeFile(target.configURL), content);
    // The refusal comes before the backup is made, so no copy lies beside the file either.
    EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));
    struct stat info{};
    ASSERT_EQ(::stat(target.configURL.c_str(), &info), 0);
    // The mode must not have been loosened for the write and left that way.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
  }
}

// What a write killed midway leaves (a temporary file of the file or of its backup) is removed for
// every client, also where a linked file really lies; a write still going on is left alone.
TEST(AIConnectTest, LeftoversOfKilledWritesAreRemovedForEveryClient) {
  test_support::ScratchFolder home;
  test_support::ScopedEnvironment variable("HOME", home.path().string());
  const std::string dead = "2147483600";  // far above any pid the kernel gives out
  std::vector<fs::path> leftovers;
  std::vector<fs::path> kept;
  // Each client gets two leftovers, one of its file and one of its backup, and one temporary file
  // that has to survive. With five clients that makes ten to remove and five to keep.
  for (const MCPClientTarget& target : MCPClientTarget::all()) {
    const std::string name = target.configURL.filename().string();
    leftovers.push_back(target.configURL.parent_path() / ("." + name + "." + dead + "-0-1.tmp"));
    leftovers.push_back(target.configURL.parent_path() / ("." + name + ".bak." + dead + "-1-2.tmp"));
    // Carries the id of this very test process. A process that is running may still be writing, so
    // its temporary file must not be touched.
    kept.push_back(target.configURL.parent_path() /
                   ("." + name + "." + std::to_string(::getpid()) + "-2-3.tmp"));
  }
  // Cursor's file lives in a dotfiles folder, linked into place.
  const fs::path dotfiles = home.path() / "dotfiles";
  fs::create_directories(dotfiles);
  writeFile(dotfiles / "mcp.json", "{}");
  // Named after the real file and placed beside it, since a linked file is written where the link
  // points.
  leftovers.push_back(dotfiles / (".mcp.json." + dead + "-0-9.tmp"));
  for (const fs::path& file : leftovers) writeFile(file, "{");
  for (const fs::path& file : kept) writeFile(file, "{");
  // Made after the temporary files, because writing those created the .cursor folder in which the
  // link is placed.
  fs::create_symlink(dotfiles / "mcp.json", MCPClientTarget::cursor().configURL);

  // Without arguments the call covers all MCP clients. For Cursor it has to look in two folders,
  // the link's and the real file's, because leftovers lie in both.
  AIConnect::removeWriteLeftovers();
  for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  // The cleanup goes by the temporary names and must leave the real configuration alone.
  EXPECT_TRUE(fs::exists(dotfiles / "mcp.json"));
}

// A file of a client that is not there yet: connecting makes its folders private and the file holds
// only our entry, under the client's own key.
TEST(AIConnectTest, ConnectingAnAddedClientWithoutAFileMakesOne) {
  test_support::ScratchFolder home;
  test_support::ScopedEnvironment variable("HOME", home.path().string());
  const MCPClientTarget target = MCPClientTarget::vsCode();
  // The home is empty, so the folders .config/Code/User have to be made on the way to the file.
  AIConnect::install("solvane", "/opt/s", {"mcp"}, target);
  EXPECT_EQ(
      parsed(target.configURL),
      JSONValue::object(
          {{"servers", JSONValue::object({{"solvane", JSONValue::object({{"args", JSONValue::array({"mcp"})},
                                                                         {"command", "/opt/s"},
                                                                         {"type", "stdio"}})}})}}));
  EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));
  struct stat info{};
  ASSERT_EQ(::stat(target.configURL.c_str(), &info), 0);
  // A file made from nothing has no earlier mode to keep and gets owner-only permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A "mcpServers" object in VS Code's file is not its servers: ours is not seen there.
  writeFile(target.configURL, R"({"mcpServers": {"solvane": {}}})");
  EXPECT_FALSE(AIConnect::isInstalled("solvane", target));
}

TEST_F(AIConnectFilesTest, ConnectCreatesAMissingFileWithoutBackup) {
  auto t = target();
  // A missing file is a plain no, not an error, so callers can ask before anything was ever
  // written.
  EXPECT_FALSE(AIConnect::isInstalled("solvane", t));
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  EXPECT_TRUE(AIConnect::isInstalled("solvane", t));
  EXPECT_EQ(
      parsed(t.configURL),
      JSONValue::object(
          {{"mcpServers",
            JSONValue::object({{"solvane", JSONValue::object({{"command", tool_.string()},
                                                              {"args", JSONValue::array({"mcp"})}})}})}}));
  EXPECT_FALSE(fs::exists(backupOf(t)));
  std::string text = platform::readWholeFile(t.configURL);
  // The file has no user layout to follow, so the writer uses its own, with line breaks and
  // unescaped slashes.
  EXPECT_NE(text.find('\n'), std::string::npos);                                       // pretty-printed
  EXPECT_NE(text.find("/opt/Solvane.app/Contents/MacOS/solvane"), std::string::npos);  // slashes plain
}

TEST_F(AIConnectFilesTest, EmptyFileCountsAsEmptyObjectAndIsBackedUp) {
  auto t = target();
  writeFile(t.configURL, "");
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  EXPECT_TRUE(AIConnect::isInstalled("solvane", t));
  // The backup exists but is empty. This is the difference from a missing file, which leaves no
  // backup at all.
  EXPECT_EQ(platform::readWholeFile(backupOf(t)), "");
}

// A file the client would not read, or that is not an object, is left byte for byte, and the message
// says what is wrong, where, and that Solvane did not change it.
TEST(AIConnectTest, FilesThatCannotBeEditedAreLeftByteForByteWithAMessage) {
  struct Case {
    const char* id;
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"cursor", "[1, 2,\n 3]\n", "mcp.json is not a JSON object; not touching it."},
      {"cursor", "\"just a string\"", "mcp.json is not a JSON object; not touching it."},
      {"cursor", "{\"mcpServers\": {\"a\": 1},,}",
       "Solvane did not change ~/.cursor/mcp.json: it is not valid JSON at line 1, column 25 (expected a string "
       "key in object)."},
      {"vscode", "{\n  \"servers\": {\n    \"a\": {\"command\": \"x\" \n  }\n}",
       "Solvane did not change ~/.config/Code/User/mcp.json: it is not valid JSON at line 5, column 2 "
       "(unterminated object)."},
      {"gemini-cli", "{\n  /* unfinished",
       "Solvane did not change ~/.gemini/settings.json: it is not valid JSON "
       "at line 2, column 3 (a comment that is not closed)."},
      {"claude-desktop", "{\n  // my servers\n  \"mcpServers\": {}\n}",
       "Solvane did not change ~/.config/Claude/claude_desktop_config.json: Claude Desktop does not accept the "
       "comment at line 2, column 3."},
      {"claude-desktop", "{\"mcpServers\": {\"a\": {},}}",
       "Solvane did not change ~/.config/Claude/claude_desktop_config.json: Claude Desktop does not accept the "
       "comma before a closing bracket at line 1, column 24."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const ClientFileAtHome client(c.id, c.content);
    const MCPClientTarget& target = client.target;
    // Both directions read the file first, so both must fail with the same message.
    for (bool connect : {true, false}) {
      try {
        if (connect) {
          AIConnect::install("solvane", "/opt/s", {"mcp"}, target);
        } else {
          // Our entry, so that disconnect would have something to remove.
          AIConnect::uninstall("solvane", target);
        }
        ADD_FAILURE() << "no error";
      } catch (const ActionError& error) {
        EXPECT_EQ(error.message(), c.message);
      }
    }
    // Asking about an unreadable file answers no and does not throw, unlike the two edits above.
    EXPECT_FALSE(AIConnect::isInstalled("solvane", target));
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.content);
    EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));
  }
}

TEST_F(AIConnectFilesTest, ArrayMessageNamesTheClaudeDesktopFile) {
  auto t = target(".config/Claude/claude_desktop_config.json");
  writeFile(t.configURL, "[]");
  try {
    // Called without a dialect and without an edit: the check for an object is part of reading.
    // The message takes the file's name from the path and not from the target, whose id here is
    // "cursor".
    AIConnect::readConfig(t.configURL);
    ADD_FAILURE();
  } catch (const ActionError& error) {
    EXPECT_EQ(error.message(), "claude_desktop_config.json is not a JSON object; not touching it.");
  }
}

TEST_F(AIConnectFilesTest, UsersOtherServersAndKeysSurviveConnectAndDisconnect) {
  auto t = target();
  // Deliberately not in the writer's own layout, with nested empty containers, null and a URL
  // whose slashes must not be escaped.
  const char* original = R"({"theme": "dark", "url": "https://example.com/a/b",
    "nested": {"z": [1, 2.5, null, true], "a": {}},
    "mcpServers": {"other": {"command": "/usr/bin/other", "args": [], "env": {"K": "V"}}}})";
  writeFile(t.configURL, original);
  JSONValue before = JSONValue::parse(original);

  AIConnect::install("solvane", tool_, {"mcp"}, t);
  JSONValue connected = parsed(t.configURL);
  for (const char* key : {"theme", "url", "nested"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(connected[key], before[key]);
  }
  // Checked apart from the other keys, because "mcpServers" as a whole has changed by our entry.
  EXPECT_EQ((*connected["mcpServers"])["other"], (*before["mcpServers"])["other"]);
  EXPECT_TRUE(AIConnect::isInstalled("solvane", t));
  EXPECT_EQ(platform::readWholeFile(backupOf(t)), original);
  EXPECT_NE(platform::readWholeFile(t.configURL).find("https://example.com/a/b"), std::string::npos);

  AIConnect::uninstall("solvane", t);
  // Compared by value: this test is about the settings' content, and the byte-for-byte cases are
  // covered elsewhere.
  EXPECT_EQ(parsed(t.configURL), before);
  EXPECT_FALSE(AIConnect::isInstalled("solvane", t));
}

TEST_F(AIConnectFilesTest, ConnectingTwiceReplacesTheEntryAndBacksUpTheFirst) {
  auto t = target();
  // Makes the file from nothing, so this first call leaves no backup.
  AIConnect::install("solvane", "/opt/old/solvane", {"mcp"}, t);
  std::string first = platform::readWholeFile(t.configURL);
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  // The object is copied out, because the parsed value it belongs to is a temporary that ends with
  // this statement.
  auto servers = *parsed(t.configURL)["mcpServers"]->asObject();
  // One entry and not two: the second connect overwrites the entry of the same name.
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers.at("solvane")["command"], JSONValue(tool_.string()));
  EXPECT_EQ(platform::readWholeFile(backupOf(t)), first);
}

// An entry an older install of ours left (the bundle under /opt, a build folder, another prefix) is
// replaced by the one entry of this tool, under whatever name it was; the user's other servers stay.
TEST_F(AIConnectFilesTest, ConnectingReplacesEntriesOfOlderCopiesRatherThanAddingOne) {
  // A link of the kind clients are given; nothing has to exist at this path for the test.
  const std::string ours = "/usr/bin/solvane";
  struct Case {
    const char* name;
    const char* serverName;
    const char* command;
    const char* args;
    bool replaced;
  };
  // An entry is ours when its arguments are exactly ["mcp"] and its command is an absolute path of
  // a known shape: inside a .app bundle, in a lib/solvane folder, or in a usual bin folder. The
  // server's name plays no part. So "keep-awake" is replaced, while "solvane-debug" stays for its
  // extra argument even though its command is the very one to be written.
  // /opt/Contents/MacOS/solvane stays because no folder in it ends in .app.
  const Case cases[] = {
      {"the old bundle, same name", "solvane", "/opt/Solvane.app/Contents/MacOS/solvane", R"(["mcp"])", true},
      {"the old bundle, another name", "Solvane", "/opt/Solvane.app/Contents/MacOS/solvane", R"(["mcp"])",
       true},
      {"a build folder", "solvane-dev", "/home/an/src/build/Solvane.app/Contents/MacOS/solvane", R"(["mcp"])",
       true},
      {"another prefix", "keep-awake", "/home/an/.local/lib/solvane/solvane", R"(["mcp"])", true},
      {"another bin folder", "sv", "/usr/local/bin/solvane", R"(["mcp"])", true},
      {"other arguments", "solvane-debug", "/usr/bin/solvane", R"(["mcp", "--debug"])", false},
      {"a program of that name elsewhere", "mine", "/srv/tools/solvane", R"(["mcp"])", false},
      {"a folder named like a bundle's", "fake", "/opt/Contents/MacOS/solvane", R"(["mcp"])", false},
      {"a relative command", "relative", "bin/solvane", R"(["mcp"])", false},
      {"another server", "other", "/usr/bin/other", R"(["mcp"])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = target();
    // Writes a file with one server put together from the case; `args` is inserted as raw JSON,
    // not as a string.
    writeFile(t.configURL, std::string(R"({"mcpServers": {")") + c.serverName + R"(": {"command": ")" +
                               c.command + R"(", "args": )" + c.args + "}}}");
    AIConnect::install("solvane", ours, {"mcp"}, t);
    auto servers = *parsed(t.configURL)["mcpServers"]->asObject();
    EXPECT_EQ(servers.at("solvane")["command"], JSONValue(ours));
    // The new entry is there in either case. The old one either made way for it, leaving 1, or
    // stands beside it, making 2.
    EXPECT_EQ(servers.size(), c.replaced ? 1u : 2u);
    if (!c.replaced) {
      EXPECT_EQ(servers.at(c.serverName)["command"], JSONValue(std::string(c.command)));
    }
  }
}

TEST_F(AIConnectFilesTest, ServersValueThatIsNotAnObject) {
  auto t = target();
  writeFile(t.configURL, R"({"mcpServers": [1], "keep": 1})");
  // A list cannot hold an entry by name, so there is nothing to disconnect, and this is no error.
  AIConnect::uninstall("solvane", t);
  EXPECT_FALSE(fs::exists(backupOf(t)));  // nothing to remove: nothing written
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  auto config = parsed(t.configURL);
  EXPECT_EQ(config["keep"], JSONValue(1));
  // Connecting puts an object with our entry in place of the list, while "keep" survives. This is
  // more lenient than the hooks side, which refuses a "hooks" value that is not an object.
  EXPECT_EQ(config["mcpServers"]->asObject()->size(), 1u);
}

TEST_F(AIConnectFilesTest, DisconnectWritesOnlyWhenThereIsSomethingToRemove) {
  auto t = target();
  const char* original = R"({"mcpServers": {"other": {}}})";
  writeFile(t.configURL, original);
  // Another server is present, but ours is not. Rewriting the file here would replace the user's
  // last backup for no gain.
  AIConnect::uninstall("solvane", t);
  EXPECT_EQ(platform::readWholeFile(t.configURL), original);
  EXPECT_FALSE(fs::exists(backupOf(t)));

  writeFile(t.configURL, R"({"mcpServers": {"solvane": {}}})");
  AIConnect::uninstall("solvane", t);
  // The emptied "mcpServers" object stays in the file; removal takes out the entry and not its
  // container.
  EXPECT_EQ(parsed(t.configURL), JSONValue::object({{"mcpServers", JSONValue::object({})}}));
}

TEST_F(AIConnectFilesTest, RewriteKeepsTheFilePermissions) {
  auto t = target();
  writeFile(t.configURL, "{}");
  // Differs from the 0600 given to new files, so the check below can tell a kept mode from a
  // default one. A file replaced by a rename takes the mode of its temporary file unless the old
  // mode is carried over.
  ASSERT_EQ(::chmod(t.configURL.c_str(), 0640), 0);
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  struct stat info{};
  ASSERT_EQ(::stat(t.configURL.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Numbers of entries we do not own come back as written, where their floats would round or respell them.
TEST_F(AIConnectFilesTest, NumbersOfOtherEntriesAreKeptAsWritten) {
  auto t = target();
  // Already in the writer's layout, so a connect and a disconnect must give back these very bytes.
  const std::string original =
      "{\n"
      "  \"limits\": {\n"
      "    \"big\": 12345678901234567890,\n"
      "    \"counter\": 123456789012345678901234567890,\n"
      "    \"exponent\": 1E2,\n"
      "    \"id\": 9007199254740993,\n"
      "    \"negativeZero\": -0,\n"
      "    \"ratio\": 1.0,\n"
      "    \"scaled\": [\n"
      "      2.50,\n"
      "      0.1e-3\n"
      "    ]\n"
      "  },\n"
      "  \"mcpServers\": {\n"
      "    \"other\": {\n"
      "      \"timeout\": 30.0\n"
      "    }\n"
      "  }\n"
      "}";
  writeFile(t.configURL, original);

  AIConnect::install("solvane", tool_, {"mcp"}, t);
  const std::string connected = platform::readWholeFile(t.configURL);
  for (const char* spelling : {"12345678901234567890", "123456789012345678901234567890", "1E2",
                               "9007199254740993", "-0", "1.0", "2.50", "0.1e-3", "30.0"}) {
    SCOPED_TRACE(spelling);
    // The space in front makes sure that a match begins at the start of a number. It works for the
    // list's items as well, since they are indented on lines of their own.
    EXPECT_NE(connected.find(std::string(" ") + spelling), std::string::npos);
  }
  EXPECT_EQ(platform::readWholeFile(backupOf(t)), original);

  AIConnect::uninstall("solvane", t);
  EXPECT_EQ(platform::readWholeFile(t.configURL), original);
}

// A configuration kept elsewhere (a dotfiles folder) and linked into place is updated where the link
// points; the link stays a link and the backup lies beside the link.
TEST_F(AIConnectFilesTest, LinkedFileIsUpdatedWhereTheLinkPoints) {
  // `link` is a plain function pointer, so the lambdas below cannot capture anything and get both
  // paths as arguments.
  struct Case {
    const char* name;
    bool targetExists;
    // Lays out the link(s) at `link`, leading to `real`.
    void (*link)(const fs::path& link, const fs::path& real);
  };
  const Case cases[] = {
      {.name = "absolute link",
       .targetExists = true,
       .link = [](const fs::path& link, const fs::path& real) { fs::create_symlink(real, link); }},
      {.name = "relative link",
       .targetExists = true,
       .link =
           [](const fs::path& link, const fs::path& real) {
             // Gives ../dotfiles/mcp.json, which is resolved from the link's folder .cursor and
             // not from the working directory.
             fs::create_symlink(fs::path("..") / real.parent_path().filename() / real.filename(), link);
           }},
      {.name = "link to a link",
       .targetExists = true,
       .link =
           [](const fs::path& link, const fs::path& real) {
             // The middle link lies in the dotfiles folder, so following just one step would end
             // at a link and not at the real file.
             fs::create_symlink(real, real.parent_path() / "middle.json");
             fs::create_symlink(real.parent_path() / "middle.json", link);
           }},
      {.name = "link to a file not made yet",
       .targetExists = false,
       .link = [](const fs::path& link, const fs::path& real) { fs::create_symlink(real, link); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the links and files of the round before. The scratch folder itself is removed too and
    // comes back with the next line.
    fs::remove_all(root_);
    fs::create_directories(root_ / ".cursor");
    auto t = target();
    const fs::path real = root_ / "dotfiles" / "mcp.json";
    const std::string original = R"({"theme": 1.0})";
    if (c.targetExists) writeFile(real, original);
    // Needed for the last case, where nothing was written there: the link dangles because the file
    // is missing, not its folder.
    fs::create_directories(real.parent_path());
    c.link(t.configURL, real);

    AIConnect::install("solvane", tool_, {"mcp"}, t);
    EXPECT_TRUE(fs::is_symlink(t.configURL));
    EXPECT_TRUE(AIConnect::isInstalled("solvane", t));
    const std::string written = platform::readWholeFile(real);
    // The user's setting is expected exactly where there was a file before. For the link to a
    // missing file, the new one holds just our entry.
    EXPECT_EQ(written.find("\"theme\": 1.0") != std::string::npos, c.targetExists);
    EXPECT_EQ(fs::exists(backupOf(t)), c.targetExists);
    if (c.targetExists) {
      // The backup is a file of its own at the link's place and must not be a copy of the link,
      // which would lead to the changed file.
      EXPECT_FALSE(fs::is_symlink(backupOf(t)));
      EXPECT_EQ(platform::readWholeFile(backupOf(t)), original);
    }

    AIConnect::uninstall("solvane", t);
    EXPECT_TRUE(fs::is_symlink(t.configURL));
    EXPECT_FALSE(AIConnect::isInstalled("solvane", t));
    // Each write replaces the backup, so it now holds the connected text and no longer the
    // original. In the last case it is the first backup made.
    EXPECT_EQ(platform::readWholeFile(backupOf(t)), written);
  }
}

TEST_F(AIConnectFilesTest, ALoopOfLinksIsAnErrorAndWritesNothing) {
  auto t = target();
  fs::create_directories(t.configURL.parent_path());
  // The link names itself, so following it has no end.
  fs::create_symlink("mcp.json", t.configURL);
  // Asking is still harmless: a file that cannot be resolved counts as not connected.
  EXPECT_FALSE(AIConnect::isInstalled("solvane", t));
  // The failure comes from the file system while the link is followed, so it is a
  // `filesystem_error` and not an `ActionError` with a message of ours.
  EXPECT_THROW(AIConnect::install("solvane", tool_, {"mcp"}, t), fs::filesystem_error);
  EXPECT_TRUE(fs::is_symlink(t.configURL));
  EXPECT_FALSE(fs::exists(backupOf(t)));
}

// Both writes go through a temporary file and a rename: nothing else is left beside the file.
TEST_F(AIConnectFilesTest, RewritesLeaveOnlyTheFileAndItsBackup) {
  auto t = target();
  writeFile(t.configURL, "{}");
  writeFile(backupOf(t), "an older backup");
  AIConnect::install("solvane", tool_, {"mcp"}, t);
  // A second write, so that the first one's backup and temporary files would also show up in the
  // listing.
  AIConnect::install("solvane", "/opt/other/solvane", {"mcp"}, t);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(t.configURL.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mcp.json", "mcp.json.bak"}));
  // The backup has to be the text after the first connect. Neither the older backup nor the
  // initial {} contains the tool's path, so finding it rules both out.
  EXPECT_NE(platform::readWholeFile(backupOf(t)).find(tool_.string()), std::string::npos);
}

TEST_F(AIConnectFilesTest, FailedBackupLeavesTheFileAsItWas) {
  auto t = target();
  writeFile(t.configURL, R"({"a": 1})");
  // A non-empty folder in the backup's place can be neither removed nor overwritten.
  writeFile(backupOf(t) / "occupied", "x");
  // The backup is made before the file is touched, so its failure ends the whole edit. In the
  // other order the user would be left with a changed file and no copy of the old one.
  EXPECT_THROW(AIConnect::install("solvane", tool_, {"mcp"}, t), fs::filesystem_error);
  EXPECT_EQ(platform::readWholeFile(t.configURL), R"({"a": 1})");
}

}  // namespace
}  // namespace solvane
