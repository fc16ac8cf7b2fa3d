/*
 * Drives an AutostartEntry, which manages one .desktop file in a given folder, and checks both the
 * text on disk and what the class reads back. enable() writes the file and disable() deletes it,
 * while enabled() and program() answer from what the file holds at that moment, so tests also
 * rewrite it directly between calls. followMovedProgram() builds on this: it points the entry at a
 * new program only if the entry is on and its old program no longer exists.
 */
#include "platform/autostart_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;

TEST(AutostartEntryTest, EnableWritesTheEntryAndDisableRemovesIt) {
  test_support::ScratchFolder folder;
  AutostartEntry entry(folder.path() / "autostart", "com.fennick.solvane");
  EXPECT_EQ(entry.file(), folder.path() / "autostart" / "com.fennick.solvane.desktop");
  EXPECT_FALSE(entry.enabled());

  entry.enable("/opt/Solvane.app/Contents/MacOS/Solvane", "Solvane");
  EXPECT_TRUE(entry.enabled());
  EXPECT_EQ(
      readFile(entry.file()),
      "[Desktop Entry]\nType=Application\nName=Solvane\n"
      "Exec=\"/opt/Solvane.app/Contents/MacOS/Solvane\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");

  entry.disable();
  EXPECT_FALSE(entry.enabled());
  EXPECT_FALSE(fs::exists(entry.file()));
  // Disabling an entry that is already gone is no error.
  EXPECT_NO_THROW(entry.disable());
}

TEST(AutostartEntryTest, TheProgramItStartsIsReadBackWhateverItsCharacters) {
  test_support::ScratchFolder folder;
  AutostartEntry entry(folder.path() / "autostart", "com.fennick.solvane");
  EXPECT_EQ(entry.program(), std::nullopt);
  // The second path holds a space, quotes, $, %, backticks and a backslash, so it comes back equal
  // only if program() undoes each escape that enable() applied.
  for (const std::string program :
       {"/usr/lib/solvane/Solvane", "/home/an/My \"Apps\" $HOME 100% `x` \\/Solvane"}) {
    SCOPED_TRACE(program);
    entry.enable(program, "Solvane");
    EXPECT_EQ(entry.program(), program);
  }
  // An Exec line of another form, unquoted and with an argument, yields no program rather than a
  // guess at one.
  test_support::writeFile(entry.file(), "[Desktop Entry]\nExec=/usr/bin/other --flag\n");
  EXPECT_EQ(entry.program(), std::nullopt);
}

// After an upgrade moved the programs, the login item starts the app from where it is now; an entry
// whose program is still there (another copy, a build folder) or that is off stays as it is.
TEST(AutostartEntryTest, AnEntryWhoseProgramIsGoneFollowsTheMovedApp) {
  test_support::ScratchFolder folder;
  const std::string moved = (folder.path() / "usr/lib/solvane/Solvane").string();
  const std::string other = (folder.path() / "build/Solvane.app/Contents/MacOS/Solvane").string();
  // Only existence matters here, so any content will do. The /opt path in the cases is never
  // created and stands for the program that is gone.
  test_support::writeFile(moved, "app");
  test_support::writeFile(other, "app");
  AutostartEntry entry(folder.path() / "autostart", "com.fennick.solvane");
  struct Case {
    const char* name;
    std::optional<std::string> started;  // none: no entry
    bool off;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"the old bundle's program is gone", "/opt/Solvane.app/Contents/MacOS/Solvane", false, moved},
      {"another copy is still there", other, false, other},
      {"already this program", moved, false, moved},
      {"switched off", "/opt/Solvane.app/Contents/MacOS/Solvane", true,
       "/opt/Solvane.app/Contents/MacOS/Solvane"},
      {"no entry", std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entry.disable();
    if (c.started) entry.enable(*c.started, "Solvane");
    if (c.off) {
      // The entry has a single group, so a line appended at the end still belongs to [Desktop
      // Entry] and switches it off.
      test_support::writeFile(entry.file(), readFile(entry.file()) + "Hidden=true\n");
    }
    entry.followMovedProgram(moved, "Solvane");
    EXPECT_EQ(entry.program(), c.expected);
  }
}

TEST(AutostartEntryTest, AnEntrySwitchedOffByTheUserDoesNotCount) {
  struct Case {
    std::string body;
    bool enabled;
  };
  // The third body has DOS line ends, so the value must be read as false without its \r. In the
  // last one Hidden=true sits in another group and must not count.
  const Case cases[] = {
      {.body = "[Desktop Entry]\nExec=x\n", .enabled = true},
      {.body = "[Desktop Entry]\nExec=x\nHidden=true\n", .enabled = false},
      {.body = "[Desktop Entry]\r\nX-GNOME-Autostart-enabled=false\r\n", .enabled = false},
      {.body = "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", .enabled = true},
  };
  test_support::ScratchFolder folder;
  AutostartEntry entry(folder.path(), "app");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::ofstream(entry.file(), std::ios::trunc) << c.body;
    EXPECT_EQ(entry.enabled(), c.enabled);
  }
}

TEST(AutostartEntryTest, ExecValueQuotesReservedCharacters) {
  EXPECT_EQ(AutostartEntry::execValue("/home/an/My Apps/Solvane"), "\"/home/an/My Apps/Solvane\"");
  // Two layers of escaping add up. Quoting puts a backslash before ", $, ` and \, and the escaping
  // of desktop file strings then doubles each backslash. So $ ends up behind two backslashes, and
  // a single backslash becomes four.
  EXPECT_EQ(AutostartEntry::execValue("/a\"b$c`d\\e"), "\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"");
  // A lone % would start a field code in an Exec line, so it is doubled.
  EXPECT_EQ(AutostartEntry::execValue("/a%b"), "\"/a%%b\"");
}

TEST(AutostartEntryTest, AFifoOrALinkInPlaceOfTheEntryIsNeitherReadNorWrittenThrough) {
  test_support::ScratchFolder folder;
  AutostartEntry entry(folder.path(), "app");
  const fs::path target = folder.path() / "elsewhere.desktop";
  std::ofstream(target) << "[Desktop Entry]\nExec=x\n";
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    fs::remove(entry.file());
    if (fifo) {
      ASSERT_EQ(::mkfifo(entry.file().c_str(), 0600), 0);
    } else {
      fs::create_symlink(target, entry.file());
    }
    // Reading neither waits for a writer nor follows the link.
    EXPECT_FALSE(entry.enabled());
    // Enabling has to replace the FIFO or link itself; writing through the link would change the
    // target, which is compared below.
    entry.enable("/bin/true", "Solvane");
    // symlink_status looks at the link itself; with a plain status a link to a regular file would
    // pass too.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry.file())));
    EXPECT_TRUE(entry.enabled());
    EXPECT_EQ(readFile(target), "[Desktop Entry]\nExec=x\n");
  }
}

TEST(AutostartEntryTest, AnUnwritableFolderThrows) {
  test_support::ScratchFolder folder;
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // the user's permissions, even for root.
  std::ofstream(folder.path() / "file") << "x";
  AutostartEntry entry(folder.path() / "file" / "autostart", "app");
  EXPECT_THROW(entry.enable("/bin/true", "Solvane"), fs::filesystem_error);
  EXPECT_FALSE(entry.enabled());
}

}  // namespace
}  // namespace solvane::platform
