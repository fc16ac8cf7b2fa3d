#include "engine/download_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using solvane::test_support::ScratchFolder;

const Date kNow = dateFromSeconds(1'750'000'000.0);

void touch(const fs::path& path, double secondsBeforeNow) {
  if (!fs::exists(path)) solvane::test_support::writeFile(path, "x");
  auto when = std::chrono::file_clock::from_sys(addSeconds(kNow, -secondsBeforeNow));
  fs::last_write_time(path, std::chrono::time_point_cast<fs::file_time_type::duration>(when));
}

TEST(DownloadWatchTest, BusyOnlyForFreshTopLevelPartialDownloads) {
  struct Case {
    const char* label;
    std::vector<std::pair<const char*, double>> files;  // path below the folder, age in seconds
    bool busy;
  } cases[] = {
      {"crdownload written 599 s ago", {{"movie.mkv.crdownload", 599}}, true},
      {"crdownload written 600 s ago", {{"movie.mkv.crdownload", 600}}, false},
      {"extension in capitals", {{"disk.iso.PART", 5}}, true},
      {"dated in the future", {{"a.tmp", -30}}, true},
      {"hidden partial download", {{".cache.part", 5}}, false},
      {"finished files only", {{"report.pdf", 1}, {"photo.jpg", 0}}, false},
      {"partial download inside a subfolder", {{"sub/big.zip.download", 5}}, false},
      {"partial folder with fresh content",
       {{"App.download/Contents/payload", 10}, {"App.download/Contents", 900}, {"App.download", 900}},
       true},
      {"partial folder with a fresh hidden file",
       {{"b.partial/.meta", 10}, {"b.partial", 900}},
       true},
      {"stale partial folder", {{"c.opdownload/data", 900}, {"c.opdownload", 900}}, false},
      {"extension only as a name", {{"part", 5}, {"notes.", 5}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    for (const auto& [file, age] : c.files) touch(folder.path() / file, age);
    EXPECT_EQ(DownloadWatch::busy(folder.path(), kNow), c.busy);
  }
  EXPECT_FALSE(DownloadWatch::busy("/nonexistent/Downloads", kNow));
}

TEST(DownloadWatchTest, LatestModificationWalksTheWholeTree) {
  ScratchFolder folder;
  touch(folder.path() / "tree/a/b/deep", 3);
  touch(folder.path() / "tree/a/b", 50);
  touch(folder.path() / "tree/a", 50);
  touch(folder.path() / "tree", 50);
  touch(folder.path() / "file", 42);
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "tree"), addSeconds(kNow, -3));
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "file"), addSeconds(kNow, -42));
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "missing"), std::nullopt);
}

TEST(DownloadWatchTest, DefaultFolderPrefersTheEnvironment) {
  solvane::test_support::ScopedEnvironment downloads("ORVENT_DOWNLOADS", "relative/dl");
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path("relative/dl"));
  downloads.set("");
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path(platform::downloadsFolder()));
  downloads.set(nullptr);
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path(platform::downloadsFolder()));
}

}  // namespace
}  // namespace solvane
