#include "engine/download_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using solvane::test_support::ScratchFolder;

const Date kNow = dateFromSeconds(1'750'000'000.0);

void touch(const fs::path& path, std::chrono::seconds age) {
  if (!fs::exists(path)) solvane::test_support::writeFile(path, "x");
  auto when = std::chrono::file_clock::from_sys(kNow - age);
  fs::last_write_time(path, std::chrono::time_point_cast<fs::file_time_type::duration>(when));
}

TEST(DownloadWatchTest, BusyOnlyForFreshTopLevelPartialDownloads) {
  struct Case {
    const char* label;
    std::vector<std::pair<const char*, std::chrono::seconds>> files;  // path below the folder, age
    bool busy;
  } cases[] = {
      {"crdownload written 599 s ago", {{"movie.mkv.crdownload", 599s}}, true},
      {"crdownload written 600 s ago", {{"movie.mkv.crdownload", 600s}}, false},
      {"extension in capitals", {{"disk.iso.PART", 5s}}, true},
      {"dated in the future", {{"a.tmp", -30s}}, true},
      {"hidden partial download", {{".cache.part", 5s}}, false},
      {"finished files only", {{"report.pdf", 1s}, {"photo.jpg", 0s}}, false},
      {"partial download inside a subfolder", {{"sub/big.zip.download", 5s}}, false},
      {"partial folder with fresh content",
       {{"App.download/Contents/payload", 10s}, {"App.download/Contents", 900s}, {"App.download", 900s}},
       true},
      {"partial folder with a fresh hidden file", {{"b.partial/.meta", 10s}, {"b.partial", 900s}}, true},
      {"stale partial folder", {{"c.opdownload/data", 900s}, {"c.opdownload", 900s}}, false},
      {"extension only as a name", {{"part", 5s}, {"notes.", 5s}}, false},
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
  touch(folder.path() / "tree/a/b/deep", 3s);
  touch(folder.path() / "tree/a/b", 50s);
  touch(folder.path() / "tree/a", 50s);
  touch(folder.path() / "tree", 50s);
  touch(folder.path() / "file", 42s);
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "tree"), kNow - 3s);
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "file"), kNow - 42s);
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
