#include "platform/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/private_files.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough never to end a wait in a passing test; the arrivals end it.
constexpr std::chrono::milliseconds kPatience = 60s;

void writeFile(const fs::path& file) { std::ofstream(file) << "{}"; }

TEST(FolderWatchTest, OnlyFilesWithTheSuffixThatArriveCount) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> act;
    bool arrives;
  };
  const Case cases[] = {
      {"an atomic write",
       [](const fs::path& folder) {
         writeFileAtomically(folder / "A.json", "{}", {.newFile = 0600, .keepTargetMode = false});
       },
       true},
      {"a plain write", [](const fs::path& folder) { writeFile(folder / "A.json"); }, true},
      {"a file renamed in from beside the folder",
       [](const fs::path& folder) {
         writeFile(folder.parent_path() / "outside.json");
         fs::rename(folder.parent_path() / "outside.json", folder / "A.json");
       },
       true},
      {"a temporary file", [](const fs::path& folder) { writeFile(folder / ".A.json.1-2-3.tmp"); }, false},
      {"another suffix", [](const fs::path& folder) { writeFile(folder / "A.txt"); }, false},
      {"a folder made", [](const fs::path& folder) { fs::create_directory(folder / "B.json"); }, false},
      {"a file removed", [](const fs::path& folder) { fs::remove(folder / "old.json"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder root;
    const fs::path folder = root.path() / "inbox";
    fs::create_directory(folder);
    writeFile(folder / "old.json");
    FolderWatch watch(folder, ".json");
    ASSERT_TRUE(watch.watching());
    ASSERT_GE(watch.descriptor(), 0);
    EXPECT_FALSE(watch.drain());
    c.act(folder);
    EXPECT_EQ(watch.drain(), c.arrives);
    EXPECT_FALSE(watch.drain()) << "read once";
  }
}

TEST(FolderWatchTest, AWaiterWakesForAFileWrittenMeanwhile) {
  test_support::ScratchFolder root;
  FolderWatch watch(root.path(), ".json");
  std::thread writer([&] {
    std::this_thread::sleep_for(50ms);
    writeFile(root.path() / "reply.json");
  });
  const bool arrived = watch.wait(kPatience);
  writer.join();
  EXPECT_TRUE(arrived);
  // Nothing more arrives: a short wait ends empty.
  EXPECT_FALSE(watch.wait(1ms));
}

TEST(FolderWatchTest, AFolderMadeOrReplacedLaterIsWatchedAgain) {
  test_support::ScratchFolder root;
  const fs::path folder = root.path() / "outbox";
  FolderWatch watch(folder, ".json");
  EXPECT_FALSE(watch.watching());
  EXPECT_GE(watch.descriptor(), 0);
  EXPECT_FALSE(watch.wait(1ms)) << "no folder yet: the wait only sleeps";

  fs::create_directory(folder);
  EXPECT_TRUE(watch.watchAgain());
  writeFile(folder / "1.json");
  EXPECT_TRUE(watch.drain());

  // Removed, then made anew: the watch notices and takes the new folder.
  fs::remove_all(folder);
  EXPECT_FALSE(watch.drain());
  EXPECT_FALSE(watch.watching());
  fs::create_directory(folder);
  EXPECT_TRUE(watch.watchAgain());
  writeFile(folder / "2.json");
  EXPECT_TRUE(watch.drain());

  // Moved away: what lands in the moved folder is no arrival here.
  fs::rename(folder, root.path() / "elsewhere");
  EXPECT_FALSE(watch.drain());
  EXPECT_FALSE(watch.watching());
  writeFile(root.path() / "elsewhere" / "3.json");
  EXPECT_FALSE(watch.drain());
}

TEST(FolderWatchTest, ALinkIsNotWatchedAndTheDescriptorIsClosedOnExec) {
  test_support::ScratchFolder root;
  fs::create_directory(root.path() / "real");
  fs::create_directory_symlink(root.path() / "real", root.path() / "link");
  FolderWatch linked(root.path() / "link", ".json");
  EXPECT_FALSE(linked.watching());
  ASSERT_GE(linked.descriptor(), 0);
  EXPECT_TRUE(fcntl(linked.descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST(FolderWatchTest, SwitchedOffItOnlySleeps) {
  test_support::ScratchFolder root;
  test_support::ScopedEnvironment off("SOLVANE_INOTIFY", "0");
  FolderWatch watch(root.path(), ".json");
  EXPECT_EQ(watch.descriptor(), -1);
  EXPECT_FALSE(watch.watching());
  EXPECT_FALSE(watch.watchAgain());
  writeFile(root.path() / "A.json");
  EXPECT_FALSE(watch.drain());
  EXPECT_FALSE(watch.wait(1ms));
}

}  // namespace
}  // namespace solvane::platform
