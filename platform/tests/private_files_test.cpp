// Folders and files of this user alone: what is refused, what is tightened, what is read. Cases
// that need another user's files make them with chown, which only root may do; elsewhere they skip.
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/other_user.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

using test_support::modeOf;

void put(const fs::path& file, const std::string& bytes, mode_t mode = 0600) {
  test_support::writeFile(file, bytes);
  ::chmod(file.c_str(), mode);
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

std::optional<PathProblem> folderProblem(const fs::path& folder, FolderLink links) {
  try {
    securePrivateFolder(folder, links, MissingFolder::leave);
    return std::nullopt;
  } catch (const UntrustedPath& untrusted) {
    EXPECT_EQ(untrusted.path(), folder);
    return untrusted.problem();
  }
}

TEST(PrivateFilesTest, FoldersAreMadePrivateWhateverTheUmask) {
  test_support::ScratchFolder root;
  ScopedUmask open(0);
  const fs::path folder = root.path() / "a" / "b" / "mailbox";
  EXPECT_FALSE(securePrivateFolder(folder, FolderLink::refuse, MissingFolder::leave));
  EXPECT_FALSE(fs::exists(root.path() / "a"));
  EXPECT_TRUE(securePrivateFolder(folder, FolderLink::refuse, MissingFolder::create));
  for (const fs::path& made : {root.path() / "a", root.path() / "a" / "b", folder}) {
    SCOPED_TRACE(made.string());
    EXPECT_EQ(modeOf(made), 0700u);
  }
  // A parent that was there already is not ours to change.
  fs::create_directory(root.path() / "shared");
  ::chmod((root.path() / "shared").c_str(), 0755);
  createPrivateFolders(root.path() / "shared" / "log");
  EXPECT_EQ(modeOf(root.path() / "shared"), 0755u);
  EXPECT_EQ(modeOf(root.path() / "shared" / "log"), 0700u);

  put(root.path() / "file", "");
  EXPECT_THROW(securePrivateFolder(root.path() / "file", FolderLink::follow, MissingFolder::create),
               fs::filesystem_error);
  EXPECT_THROW(createPrivateFolders(root.path() / "file" / "below"), fs::filesystem_error);
}

TEST(PrivateFilesTest, OurFoldersAreTightenedOthersAndLinksAreRefused) {
  struct Case {
    std::string label;
    mode_t mode = 0700;
    bool otherOwner = false;
    bool linked = false;  // the folder is reached through a link
    FolderLink links = FolderLink::refuse;
    std::optional<PathProblem> problem = std::nullopt;
    mode_t after = 0700;
  };
  const Case cases[] = {
      {.label = "ours, private"},
      {.label = "ours, open to all", .mode = 0777},
      {.label = "ours, readable by the group", .mode = 0750},
      {.label = "ours, sticky and open", .mode = 01777},
      {.label = "another user's, private", .otherOwner = true, .problem = PathProblem::otherOwner},
      {.label = "another user's, open to all",
       .mode = 0777,
       .otherOwner = true,
       .problem = PathProblem::otherOwner,
       .after = 0777},
      {.label = "a link where none may be", .linked = true, .problem = PathProblem::link},
      {.label = "a link that may be followed", .mode = 0755, .linked = true, .links = FolderLink::follow},
      {.label = "a link to another user's folder",
       .otherOwner = true,
       .linked = true,
       .links = FolderLink::follow,
       .problem = PathProblem::otherOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.otherOwner && !test_support::canGiveAway()) continue;
    test_support::ScratchFolder root;
    const fs::path real = root.path() / "real";
    fs::create_directory(real);
    ::chmod(real.c_str(), c.mode);
    if (c.otherOwner) {
      ASSERT_TRUE(test_support::giveToOtherUser(real));
    }
    fs::path used = real;
    if (c.linked) {
      used = root.path() / "link";
      fs::create_directory_symlink(real, used);
    }
    EXPECT_EQ(folderProblem(used, c.links), c.problem);
    EXPECT_EQ(modeOf(real), c.problem ? c.mode : c.after);
  }
}

TEST(PrivateFilesTest, OnlyRegularFilesOfOursAreReadAndOnlyUpToTheBound) {
  constexpr size_t kBound = 64;
  struct Case {
    std::string label;
    std::function<void(const fs::path&)> make;
    std::optional<std::string> bytes = std::nullopt;
    std::optional<PathProblem> problem = std::nullopt;
  };
  const Case cases[] = {
      {.label = "missing", .make = [](const fs::path&) {}},
      {.label = "a file of ours", .make = [](const fs::path& f) { put(f, "{}"); }, .bytes = "{}"},
      {.label = "exactly at the bound",
       .make = [](const fs::path& f) { put(f, std::string(kBound, 'x')); },
       .bytes = std::string(kBound, 'x')},
      {.label = "one byte over",
       .make = [](const fs::path& f) { put(f, std::string(kBound + 1, 'x')); },
       .problem = PathProblem::tooLarge},
      {.label = "a FIFO, opened without waiting for a writer",
       .make = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       .problem = PathProblem::notRegularFile},
      {.label = "a folder",
       .make = [](const fs::path& f) { fs::create_directory(f); },
       .problem = PathProblem::notRegularFile},
      {.label = "a link to an endless device",
       .make = [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       .problem = PathProblem::link},
      {.label = "a link to a file of ours",
       .make =
           [](const fs::path& f) {
             put(f.parent_path() / "real", "{}");
             fs::create_symlink(f.parent_path() / "real", f);
           },
       .problem = PathProblem::link},
      {.label = "writable by the group",
       .make = [](const fs::path& f) { put(f, "{}", 0620); },
       .problem = PathProblem::othersCanWrite},
      {.label = "writable by all",
       .make = [](const fs::path& f) { put(f, "{}", 0666); },
       .problem = PathProblem::othersCanWrite},
      {.label = "readable by all is fine",
       .make = [](const fs::path& f) { put(f, "{}", 0644); },
       .bytes = "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::ScratchFolder root;
    const fs::path file = root.path() / "state.json";
    c.make(file);
    try {
      EXPECT_EQ(readPrivateFile(file, kBound), c.bytes);
      EXPECT_FALSE(c.problem);
    } catch (const UntrustedPath& untrusted) {
      EXPECT_EQ(untrusted.problem(), c.problem);
    }
  }
}

TEST(PrivateFilesTest, ASystemTextFileIsReadThroughLinksButNeverFromAFifoOrPastTheBound) {
  test_support::ScratchFolder folder;
  const fs::path file = folder.path() / "entry.desktop";
  std::ofstream(file) << "[Desktop Entry]\n";
  const fs::path link = folder.path() / "link.desktop";
  fs::create_symlink(file, link);
  const fs::path fifo = folder.path() / "fifo.desktop";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path file;
    std::size_t maxBytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {.file = file, .maxBytes = 16, .text = "[Desktop Entry]\n"},
      {.file = link, .maxBytes = 16, .text = "[Desktop Entry]\n"},
      {.file = file, .maxBytes = 15, .text = std::nullopt},
      {.file = fifo, .maxBytes = 16, .text = std::nullopt},
      {.file = folder.path(), .maxBytes = 16, .text = std::nullopt},
      {.file = folder.path() / "missing", .maxBytes = 16, .text = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(readTextFile(c.file, c.maxBytes), c.text);
  }
  // /proc files report no size and are read to their end.
  EXPECT_TRUE(readTextFile("/proc/self/comm", 4096).has_value());
}

TEST(PrivateFilesTest, AnotherUsersFileIsRefused) {
  if (!test_support::canGiveAway()) GTEST_SKIP() << "needs root to give a file away";
  test_support::ScratchFolder root;
  const fs::path file = root.path() / "state.json";
  put(file, "{}");
  ASSERT_TRUE(test_support::giveToOtherUser(file));
  try {
    readPrivateFile(file, 64);
    ADD_FAILURE() << "read another user's file";
  } catch (const UntrustedPath& untrusted) {
    EXPECT_EQ(untrusted.problem(), PathProblem::otherOwner);
  }
}

// A killed process leaves its scratch folder behind; the next start removes it, and nothing else.
TEST(PrivateFilesTest, ScratchFoldersOfEndedProcessesAreRemovedAndOnlyThose) {
  test_support::ScratchFolder root;
  const fs::path& temp = root.path();
  const std::string dead = "2147483600";  // beyond any pid_max
  const std::string alive = std::to_string(::getpid());
  const std::string own = scratchFolderTemplate("solvane-settings");
  EXPECT_EQ(own, "solvane-settings-" + alive + "-XXXXXX");
  const fs::path stale = temp / ("solvane-settings-" + dead + "-a1B2c3");
  fs::create_directories(stale / "inner");
  put(stale / "inner" / "Solvane.conf", "[General]\n");
  const fs::path elsewhere = temp / "elsewhere";
  fs::create_directory(elsewhere);
  put(elsewhere / "keep.txt", "mine");
  fs::create_directory_symlink(elsewhere, temp / ("solvane-settings-" + dead + "-link00"));
  put(temp / ("solvane-settings-" + dead + "-file00"), "not a folder");
  const std::vector<std::string> kept = {
      "solvane-settings-" + alive + "-x1y2z3",  // a live process's
      "solvane-unclaimed-" + dead + "-x1y2z3",  // another prefix
      "solvane-settings-XyZ123",                // no process id
      "solvane-settings--x1y2z3",
      "solvane-settings-12ab-x1y2z3",
      "solvane-settings-0-x1y2z3",
  };
  for (const std::string& name : kept) fs::create_directory(temp / name);

  removeStaleScratchFolders(temp, "solvane-settings");
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
  for (const std::string& name : kept) EXPECT_TRUE(fs::is_directory(temp / name)) << name;
  EXPECT_TRUE(fs::is_symlink(temp / ("solvane-settings-" + dead + "-link00")));
  EXPECT_EQ(test_support::readFile(elsewhere / "keep.txt"), "mine");
  EXPECT_TRUE(fs::is_regular_file(temp / ("solvane-settings-" + dead + "-file00")));
  removeStaleScratchFolders(temp / "missing", "solvane-settings");  // never throws
}

TEST(PrivateFilesTest, NewFilesArePrivateWhateverTheUmaskWas) {
  test_support::ScratchFolder root;
  ScopedUmask open(0);
  makeNewFilesPrivate();
  std::ofstream(root.path() / "plain.txt") << "x";
  fs::create_directory(root.path() / "folder");
  EXPECT_EQ(modeOf(root.path() / "plain.txt"), 0600u);
  EXPECT_EQ(modeOf(root.path() / "folder"), 0700u);
}

}  // namespace
}  // namespace solvane::platform
