// The AI tab's "Keep awake while <client> works" switch: our hook groups written into and removed
// from each client's settings file byte for byte, beside the user's own hooks, with the MCP entries'
// rules for backups, read-only files and links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/action_error.h"
#include "core/ai_connect.h"
#include "platform/private_files.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::writeFile;

// The expected texts below spell this path out in full, so a change here has to be made in them
// too. It holds no space or quote, which is why commands built from it appear without shell
// quotes.
const fs::path kTool = "/opt/Solvane.app/Contents/MacOS/solvane";

// A scratch home, where the clients' files are looked for.
struct Home {
  // The list is built anew on each call, so its paths follow the HOME in force at that moment. The
  // match is dereferenced without a check for the end of the list: `id` must be one of the known
  // clients. The result is a copy, since the list dies on return.
  HookClientTarget target(const std::string& id) const {
    const std::vector<HookClientTarget> all = HookClientTarget::all();
    return *std::ranges::find_if(all, [&](const auto& t) { return t.id == id; });
  }
  // Must stay above `variable`, whose initializer reads this folder's path. Members are destroyed
  // in reverse order, so the HOME override goes while the folder still exists.
  test_support::ScratchFolder folder;
  test_support::ScopedEnvironment variable{"HOME", folder.path().string()};
};

// The command is the tool's path, the word "hook" and the client's id, joined by spaces. A path of
// plain characters stays bare; one with a space or a quote is put in single quotes as a whole, and
// the rest of the command is not quoted.
TEST(AIConnectHooksTest, TheCommandQuotesThePathOnlyWhereAShellNeedsIt) {
  EXPECT_EQ(AIConnect::hookCommand(kTool, "codex"), "/opt/Solvane.app/Contents/MacOS/solvane hook codex");
  EXPECT_EQ(AIConnect::hookCommand("/home/ann/My Apps/Solvane.app/Contents/MacOS/solvane", "gemini-cli"),
            "'/home/ann/My Apps/Solvane.app/Contents/MacOS/solvane' hook gemini-cli");
  // A single quote cannot stand inside single quotes, so the quoted part is closed, an escaped
  // quote is added and a new quoted part is opened: it's becomes 'it'\''s'. The backslash is
  // doubled here only because of the C++ literal.
  EXPECT_EQ(AIConnect::hookCommand("/home/ann/it's/solvane", "claude-code"),
            "'/home/ann/it'\\''s/solvane' hook claude-code");
}

// The order of the list is part of what is checked, since the entries are compared by index.
TEST(AIConnectHooksTest, TheTargetsAreTheClientsUserSettings) {
  const Home home;
  const fs::path root = home.folder.path();
  const std::vector<HookClientTarget> all = HookClientTarget::all();
  // An assertion that ends the test, because the indexes below would otherwise run past the end of
  // a shorter list.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].configURL, root / ".claude/settings.json");
  EXPECT_EQ(all[1].configURL, root / ".codex/hooks.json");
  EXPECT_EQ(all[2].configURL, root / ".gemini/settings.json");
  // The scratch home is still empty, so no client has the folder by which it is recognised.
  for (const HookClientTarget& target : all) EXPECT_FALSE(target.isPresent()) << target.id;
  // The folder alone is enough: hooks.json is not made, and the client counts as present all the
  // same.
  fs::create_directories(root / ".codex");
  EXPECT_TRUE(home.target("codex").isPresent());
}

// Each client's file with the user's own settings and hooks: the switch adds our groups after theirs
// and touches nothing else; turning it off gives back the very bytes.
TEST(AIConnectHooksTest, EachClientsFileGainsAndLosesOnlyOurGroups) {
  // `connected` is the whole file expected after the switch is turned on, down to spaces, line
  // ends and the order of keys.
  struct Case {
    const char* id;
    std::string original;
    std::string connected;
  };
  // Three layouts, each kept by the writer. Claude Code's file is indented and already has a
  // PreToolUse list: our group is appended there and the four other events follow as new lists.
  // Codex's file is a single line and stays one; its Stop list gains a second group and three
  // events are added. Gemini's file has a comment, a trailing comma and no "hooks" at all, so the
  // whole object is added after the last member and the trailing comma is kept.
  const std::vector<Case> cases{
      {.id = "claude-code",
       .original = "{\n"
                   "  \"permissions\": {\n"
                   "    \"allow\": [\"Bash(make test)\"]\n"
                   "  },\n"
                   "  \"hooks\": {\n"
                   "    \"PreToolUse\": [\n"
                   "      {\n"
                   "        \"matcher\": \"Bash\",\n"
                   "        \"hooks\": [\n"
                   "          {\n"
                   "            \"type\": \"command\",\n"
                   "            \"command\": \"~/bin/check-command\"\n"
                   "          }\n"
                   "        ]\n"
                   "      }\n"
                   "    ]\n"
                   "  }\n"
                   "}\n",
       .connected = "{\n"
                    "  \"permissions\": {\n"
                    "    \"allow\": [\"Bash(make test)\"]\n"
                    "  },\n"
                    "  \"hooks\": {\n"
                    "    \"PreToolUse\": [\n"
                    "      {\n"
                    "        \"matcher\": \"Bash\",\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"type\": \"command\",\n"
                    "            \"command\": \"~/bin/check-command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      },\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook claude-code\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"UserPromptSubmit\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook claude-code\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"PostToolUse\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook claude-code\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"Stop\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook claude-code\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"SessionEnd\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook claude-code\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ]\n"
                    "  }\n"
                    "}\n"},
      {.id = "codex",
       .original =
           "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": \"notify-send done\"}]}]}}",
       .connected =
           "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": \"notify-send done\"}]}, "
           "{\"hooks\": [{\"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook codex\", \"type\": "
           "\"command\"}]}], \"UserPromptSubmit\": [{\"hooks\": [{\"command\": "
           "\"/opt/Solvane.app/Contents/MacOS/solvane hook codex\", \"type\": \"command\"}]}], \"PreToolUse\": "
           "[{\"hooks\": [{\"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook codex\", \"type\": "
           "\"command\"}]}], \"PostToolUse\": [{\"hooks\": [{\"command\": "
           "\"/opt/Solvane.app/Contents/MacOS/solvane hook codex\", \"type\": \"command\"}]}]}}"},
      {.id = "gemini-cli",
       .original = "{\n"
                   "  // Dark at night.\n"
                   "  \"theme\": \"Dracula\",\n"
                   "  \"mcpServers\": {},\n"
                   "}\n",
       .connected = "{\n"
                    "  // Dark at night.\n"
                    "  \"theme\": \"Dracula\",\n"
                    "  \"mcpServers\": {},\n"
                    "  \"hooks\": {\n"
                    "    \"BeforeAgent\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook gemini-cli\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"BeforeTool\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook gemini-cli\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"AfterTool\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook gemini-cli\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"AfterAgent\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook gemini-cli\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ],\n"
                    "    \"SessionEnd\": [\n"
                    "      {\n"
                    "        \"hooks\": [\n"
                    "          {\n"
                    "            \"command\": \"/opt/Solvane.app/Contents/MacOS/solvane hook gemini-cli\",\n"
                    "            \"type\": \"command\"\n"
                    "          }\n"
                    "        ]\n"
                    "      }\n"
                    "    ]\n"
                    "  },\n"
                    "}\n"},
  };
  // Each round gets a home of its own, so no settings file or backup carries over from the client
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Home home;
    const HookClientTarget target = home.target(c.id);
    writeFile(target.configURL, c.original);
    // The user's own hooks must not be taken for ours: two of the files already hold a command
    // under "hooks", and the answer is still no.
    EXPECT_FALSE(AIConnect::hooksInstalled(kTool, target));

    AIConnect::installHooks(kTool, target);
    // Compared as text rather than as parsed JSON, because a parsed comparison would miss a lost
    // comment, a changed indent or a moved key.
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.connected);
    EXPECT_EQ(platform::readWholeFile(target.configURL.string() + ".bak"), c.original);
    EXPECT_TRUE(AIConnect::hooksInstalled(kTool, target));
    // Again: nothing to change, nothing written.
    fs::remove(target.configURL.string() + ".bak");
    // The groups now in the file equal the ones that would be written, so this call has no work to
    // do.
    AIConnect::installHooks(kTool, target);
    // A write over an existing file leaves a backup, and the earlier one was just deleted. Its
    // absence therefore shows that no second write took place.
    EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));

    // Removal also has to clear the containers that installing made. In Claude Code's file the
    // four added event lists go while PreToolUse stays with the user's group; in Gemini's file the
    // whole "hooks" object goes.
    AIConnect::uninstallHooks(kTool, target);
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.original);
    EXPECT_FALSE(AIConnect::hooksInstalled(kTool, target));
  }
}

// Neither the file nor its .codex folder exists at the start, so installing has to make both.
TEST(AIConnectHooksTest, AMissingFileIsMadeWithOurGroupsAlone) {
  const Home home;
  const HookClientTarget target = home.target("codex");
  AIConnect::installHooks(kTool, target);
  // There was no earlier content to keep, hence no backup.
  EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));
  const JSONValue written = JSONValue::parse(platform::readWholeFile(target.configURL));
  // Each event gets the same group. Members are listed here as type, then command, while the texts
  // above have command first: the comparison of JSON values does not depend on the order of
  // members.
  const JSONValue group = JSONValue::object(
      {{"hooks",
        JSONValue::array({JSONValue::object(
            {{"type", "command"}, {"command", "/opt/Solvane.app/Contents/MacOS/solvane hook codex"}})})}});
  EXPECT_EQ(written, JSONValue::object(
                         {{"hooks", JSONValue::object({{"PostToolUse", JSONValue::array({group})},
                                                       {"PreToolUse", JSONValue::array({group})},
                                                       {"Stop", JSONValue::array({group})},
                                                       {"UserPromptSubmit", JSONValue::array({group})}})}}));
  // The event lists and the "hooks" object are emptied and dropped, but the file itself is not
  // deleted, even though installing made it. An empty object is what remains.
  AIConnect::uninstallHooks(kTool, target);
  EXPECT_EQ(platform::readWholeFile(target.configURL), "{}");
}

// A hook is recognised by the program's name and its arguments, not by the full path, so that a
// copy that was moved does not leave a dead command behind.
TEST(AIConnectHooksTest, OurGroupsFromAMovedAppAreReplacedAndOthersKept) {
  const Home home;
  const HookClientTarget target = home.target("codex");
  // Two groups that look alike. The first runs a program named solvane, at a quoted path with a
  // space, and counts as ours. The second runs solvane-helper, which merely begins with the same
  // letters, and belongs to the user.
  const std::string old =
      "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": "
      "\"'/media/ann/Sol vane/solvane' hook codex\"}]}, {\"hooks\": [{\"type\": \"command\", "
      "\"command\": \"solvane-helper hook codex\"}]}]}}";
  writeFile(target.configURL, old);
  // True although the path differs from `kTool` and three of the four Codex events have no group
  // yet: one recognised group is enough for the switch to show as on.
  EXPECT_TRUE(AIConnect::hooksInstalled(kTool, target));
  AIConnect::installHooks(kTool, target);
  const JSONValue file = JSONValue::parse(platform::readWholeFile(target.configURL));
  const JSONValue stop = *(*file["hooks"])["Stop"];
  // One of the two old groups is dropped and a new one is appended: 2 - 1 + 1 = 2. Three would
  // mean that the old path was left in place. The assertion also guards the two `at` calls below.
  ASSERT_EQ(stop.asArray()->size(), 2u);
  // The user's group moves up to the first place, since the new group goes to the end of the list
  // instead of taking the old one's position.
  EXPECT_EQ(*(*(*stop.asArray()->at(0)["hooks"]).asArray()->at(0)["command"]).asString(),
            "solvane-helper hook codex");
  EXPECT_EQ(*(*(*stop.asArray()->at(1)["hooks"]).asArray()->at(0)["command"]).asString(),
            "/opt/Solvane.app/Contents/MacOS/solvane hook codex");
  // "Stop" stays because the user's group still stands in it; the events that held nothing but our
  // group vanish.
  AIConnect::uninstallHooks(kTool, target);
  EXPECT_EQ(platform::readWholeFile(target.configURL),
            "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": \"solvane-helper hook "
            "codex\"}]}]}}");
}

// Each refusal has to come before the first write, so that neither the file nor a backup beside it
// shows any trace of the attempt.
TEST(AIConnectHooksTest, FilesThatCannotBeEditedAreLeftAsTheyAreWithAMessage) {
  struct Case {
    const char* id;
    std::string content;
    std::string message;
  };
  // The structure is checked at each level that would be edited: the text itself, the "hooks"
  // value, and the list of one event. Accepting comments depends on the client: Claude Code's file
  // is refused for one, while a comment in Gemini's file was accepted above. The position counts
  // from 1, so two spaces before the slashes give column 3.
  const std::vector<Case> cases{
      {"claude-code", "{\n  // mine\n}\n",
       "Solvane did not change ~/.claude/settings.json: Claude Code does not accept the comment at line 2, "
       "column 3."},
      {"codex", "{\"hooks\": []}",
       "Solvane did not change ~/.codex/hooks.json: its \"hooks\" is not a JSON object."},
      {"gemini-cli", "{\"hooks\": {\"BeforeAgent\": {}}}",
       "Solvane did not change ~/.gemini/settings.json: its hooks for BeforeAgent are not a JSON list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Home home;
    const HookClientTarget target = home.target(c.id);
    writeFile(target.configURL, c.content);
    try {
      AIConnect::installHooks(kTool, target);
      // Reached when nothing was thrown. Without it the test would pass in silence, since the
      // message is compared in the handler alone.
      ADD_FAILURE() << "installed";
    } catch (const ActionError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(platform::readWholeFile(target.configURL), c.content);
    EXPECT_FALSE(fs::exists(target.configURL.string() + ".bak"));
  }

  // Read-only: the owner's choice.
  const Home home;
  // A new home, as those of the loop are gone by now.
  const HookClientTarget target = home.target("claude-code");
  writeFile(target.configURL, "{}");
  fs::permissions(target.configURL, fs::perms::owner_read);
  // Replacing a file by a rename needs write permission on its folder, not on the file. The
  // refusal therefore has to come from a look at the file's own mode.
  EXPECT_THROW(AIConnect::installHooks(kTool, target), ActionError);
  EXPECT_EQ(platform::readWholeFile(target.configURL), "{}");
}

TEST(AIConnectHooksTest, ALinkedFileIsUpdatedWhereTheLinkPoints) {
  const Home home;
  const HookClientTarget target = home.target("gemini-cli");
  const fs::path real = home.folder.path() / "dotfiles/gemini.json";
  writeFile(real, "{}");
  // Creating a link does not create the folder it lies in, and the scratch home has no .gemini
  // yet.
  fs::create_directories(target.configURL.parent_path());
  fs::create_symlink(real, target.configURL);
  AIConnect::installHooks(kTool, target);
  // A rename onto the link's own path would put a plain file in its place and cut the user's
  // dotfiles off. The link has to be followed before the write.
  EXPECT_TRUE(fs::is_symlink(target.configURL));
  EXPECT_TRUE(AIConnect::hooksInstalled(kTool, target));
  AIConnect::uninstallHooks(kTool, target);
  // Read through the real path, which shows that both the added and the removed groups went into
  // the linked file.
  EXPECT_EQ(platform::readWholeFile(real), "{}");
}

TEST(AIConnectHooksTest, LeftoversOfKilledWritesAreRemovedBesideEachClientsFile) {
  const Home home;
  // The number still fits a signed 32-bit process id, whose largest value is 2147483647.
  const std::string dead = "2147483600";  // far above any pid the kernel gives out
  std::vector<fs::path> leftovers;
  for (const HookClientTarget& target : HookClientTarget::all()) {
    // The leftovers' names are built from the settings file's name with a leading dot. For Codex
    // they are .hooks.json.2147483600-0-1.tmp for the file and .hooks.json.bak.2147483600-1-2.tmp
    // for its backup.
    const std::string name = target.configURL.filename().string();
    leftovers.push_back(target.configURL.parent_path() / ("." + name + "." + dead + "-0-1.tmp"));
    leftovers.push_back(target.configURL.parent_path() / ("." + name + ".bak." + dead + "-1-2.tmp"));
  }
  for (const fs::path& file : leftovers) writeFile(file, "{");
  // The hook targets are passed in explicitly, because the call without arguments works on the MCP
  // clients' list.
  AIConnect::removeWriteLeftovers(HookClientTarget::all());
  for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace solvane
