/*
 * Checks how desktop entry files are turned into a list of applications and how running processes
 * are matched to that list. The fixture writes a small set of entry files into two folders, and
 * most tests parse them afresh through one helper. Real processes, copies of sleep under chosen
 * names, then stand for started applications. The remaining tests point the XDG and language
 * variables at chosen values, since the default folders and languages come from the environment.
 */
#include "platform/running_apps.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/testing/child_process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane::platform {
namespace {

using solvane::test_support::ScratchFolder;
using solvane::test_support::TestProcess;

using solvane::test_support::writeFile;

// The result points into the given vector, so it is valid only as long as that vector lives and is
// unchanged. It is null when no entry has the id.
const DesktopEntry* findEntry(const std::vector<DesktopEntry>& entries, const std::string& id) {
  for (const auto& entry : entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Two application folders: a user one that overrides a system one.
class RunningAppsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = data_.path() / "user" / "applications";
    system_ = data_.path() / "system" / "applications";
    // One file carries several traps: a comment before the group, translated names, a quoted
    // program path with a blank in it, and a second group whose Name and Exec must not replace the
    // first ones.
    writeFile(user_ / "org.example.Editor.desktop",
              "# an editor\n[Desktop Entry]\nType=Application\nName=Fixture Editor\nName[de]=Bearbeiter\n"
              "Name[pt_BR]=Editor BR\nExec=\"/opt/fixture apps/fixture-editor\" --new %F\n"
              "[Desktop Action New]\nName=Ignored\nExec=other\n");
    // The subfolder becomes part of the id, vendor-tray, and the \s in the name is the file
    // format's escape for a blank.
    writeFile(user_ / "vendor" / "tray.desktop",
              "[Desktop Entry]\nType=Application\nName=Tray\\sHelper\nExec=fixture-tray\nNoDisplay=true\n");
    writeFile(user_ / "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    writeFile(system_ / "org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Old Editor\nExec=old-editor\n");
    // Hidden=true leaves the entry in the list but makes it not visible, just as NoDisplay=true
    // does for the tray.
    writeFile(system_ / "launcher.desktop",
              "[Desktop Entry]\nType=Application\nName=Launched\nExec=fixture-launcher %u\nHidden=true\n");
  }

  // The order is the precedence: for the same id the folder named first wins. The missing folder
  // in the middle shows that a folder which does not exist is skipped without ending the search.
  std::vector<DesktopEntry> entries(const std::vector<std::string>& languages = {}) {
    return desktopEntries({user_.string(), (data_.path() / "missing").string(), system_.string()}, languages);
  }

  ScratchFolder data_;
  std::filesystem::path user_, system_;
};

TEST_F(RunningAppsTest, ReadsDesktopEntries) {
  auto list = entries();
  ASSERT_EQ(list.size(), 3u);  // the link is no application; the user's editor hides the system one

  const DesktopEntry* editor = findEntry(list, "org.example.Editor");
  ASSERT_NE(editor, nullptr);
  // Only the file name is kept, without folder, quotes or arguments: "/opt/fixture
  // apps/fixture-editor" --new %F gives fixture-editor.
  EXPECT_EQ(editor->program, "fixture-editor");
  EXPECT_EQ(editor->localizedName, "Fixture Editor");
  EXPECT_TRUE(editor->visible);

  const DesktopEntry* tray = findEntry(list, "vendor-tray");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->localizedName, "Tray Helper");
  EXPECT_FALSE(tray->visible);

  const DesktopEntry* launcher = findEntry(list, "launcher");
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(launcher->program, "fixture-launcher");
  EXPECT_FALSE(launcher->visible);
}

// A language with a country falls back to the bare language, so de_AT takes Name[de]. It does not
// fall across to another country: pt_PT skips Name[pt_BR] and ends at the plain Name. A language
// without a translation, such as fr, passes the choice on to the next one.
TEST_F(RunningAppsTest, LocalisedNameFollowsThePreferredLanguages) {
  struct Case {
    std::vector<std::string> languages;
    const char* name;
  } cases[] = {
      {.languages = {"de_AT"}, .name = "Bearbeiter"},
      {.languages = {"fr", "pt_BR"}, .name = "Editor BR"},
      {.languages = {"pt_PT"}, .name = "Fixture Editor"},
      {.languages = {}, .name = "Fixture Editor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.languages));
    // The list is a temporary that lives until the end of this statement, so the pointer into it
    // must not be kept beyond it.
    EXPECT_EQ(findEntry(entries(c.languages), "org.example.Editor")->localizedName, c.name);
  }
}

TEST_F(RunningAppsTest, MatchesTheUsersProcesses) {
  ScratchFolder bin;
  // The copy lies in a scratch folder, not in the /opt folder the entry names, so the match has to
  // come from the file name alone.
  auto editor = solvane::test_support::copyProgram("/bin/sleep", bin.path() / "fixture-editor");
  auto helper = solvane::test_support::copyProgram("/bin/sleep", bin.path() / "some-helper");
  auto solvane =
      solvane::test_support::copyProgram("/bin/sleep", bin.path() / "Solvane.app/Contents/MacOS/Solvane");
  TestProcess editorProcess(editor, {editor.string(), "30"});
  // Started through a launcher name: only its first argument says which entry it is.
  TestProcess launched(helper, {"/usr/bin/fixture-launcher", "30"});
  // The same executable as the launched one, but with its own path as first argument; neither name
  // belongs to an entry.
  TestProcess unrelated(helper, {helper.string(), "30"});
  // No entry in the fixture describes this program, yet it is expected to be reported under its
  // own identifier and name.
  TestProcess own(solvane, {solvane.string(), "30"});

  auto apps = runningApplications(entries(), ProcessTableReader::current());
  // The pointer leads into apps, and null means the process was not taken for an application.
  auto byPid = [&](pid_t pid) -> const RunningApplication* {
    for (const auto& app : apps) {
      if (app.pid == pid) return &app;
    }
    return nullptr;
  };
  const RunningApplication* app = byPid(editorProcess.pid());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->bundleIdentifier, "org.example.Editor");
  EXPECT_EQ(app->localizedName, "Fixture Editor");
  EXPECT_TRUE(app->regular);

  app = byPid(launched.pid());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->bundleIdentifier, "launcher");
  // The launcher's entry is hidden, so its process is listed but does not count as regular.
  EXPECT_FALSE(app->regular);

  EXPECT_EQ(byPid(unrelated.pid()), nullptr);

  app = byPid(own.pid());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->bundleIdentifier, "com.fennick.solvane");
  EXPECT_EQ(app->localizedName, "Solvane");
}

// Ids are compared in full and without the .desktop suffix. An unknown or empty id gives no name
// instead of an error.
TEST_F(RunningAppsTest, InstalledApplicationNameIsTheEntrysLocalisedName) {
  struct Case {
    const char* id;
    std::optional<std::string> name;
  } cases[] = {
      {.id = "org.example.Editor", .name = "Bearbeiter"},
      {.id = "vendor-tray", .name = "Tray Helper"},  // installed, though not shown in menus
      {.id = "org.example.Editor.desktop", .name = std::nullopt},
      {.id = "org.example.Missing", .name = std::nullopt},
      {.id = "", .name = std::nullopt},
  };
  // The variables name the parents of the applications folders; applicationFolders() appends that
  // last part. They have to be set before the call below reads them.
  test_support::ScopedEnvironment home("XDG_DATA_HOME", (data_.path() / "user").string());
  test_support::ScopedEnvironment dirs("XDG_DATA_DIRS", (data_.path() / "system").string());
  test_support::ScopedEnvironment language("LANGUAGE", "de");
  const std::vector<DesktopEntry> installed = desktopEntries(applicationFolders(), preferredLanguages());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(installedApplicationName(installed, c.id), c.name);
  }
  EXPECT_EQ(installedApplicationName(entries(), "launcher"), "Launched");
}

TEST(ApplicationFoldersTest, FollowXdgDataVariables) {
  // The relative and the empty element of the list are dropped, so of "/a:relative::/b" only /a
  // and /b remain, in their order and after the home folder.
  test_support::ScopedEnvironment home("XDG_DATA_HOME", "/d"), dirs("XDG_DATA_DIRS", "/a:relative::/b");
  EXPECT_EQ(applicationFolders(),
            (std::vector<std::string>{"/d/applications", "/a/applications", "/b/applications"}));
  // An empty variable gives the standard system folders rather than none.
  dirs.set("");
  EXPECT_EQ(applicationFolders(),
            (std::vector<std::string>{"/d/applications", "/usr/local/share/applications",
                                      "/usr/share/applications"}));
}

}  // namespace
}  // namespace solvane::platform
