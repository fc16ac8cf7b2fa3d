/*
 * Checks how DownloadWatch judges a folder, using real files in a scratch folder with modification
 * times set by hand. touch() dates each path relative to kNow, and busy() gets the same kNow, so
 * the ages stay exact whenever the test runs. The default folder is checked separately, through an
 * environment variable.
 */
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

// Call it for the contents before their folder: creating an entry renews the folder's own
// modification time and would undo an age set earlier. A path that exists is only redated.
void touch(const fs::path& path, std::chrono::seconds age) {
  if (!fs::exists(path)) solvane::test_support::writeFile(path, "x");
  // A negative age lands in the future: -30s gives kNow + 30 s.
  auto when = std::chrono::file_clock::from_sys(kNow - age);
  fs::last_write_time(path, std::chrono::time_point_cast<fs::file_time_type::duration>(when));
}

// The limit is exclusive: a partial download is busy at 599 s and no longer at 600 s. A partial
// folder counts by its newest content, so App.download, itself dated 900 s ago, is busy through a
// payload of 10 s.
TEST(DownloadWatchTest, BusyOnlyForFreshTopLevelPartialDownloads) {
  struct Case {
    const char* label;
    std::vector<std::pair<const char*, std::chrono::seconds>> files;  // path below the folder, age
    bool busy;
  } cases[] = {
      {.label = "crdownload written 599 s ago", .files = {{"movie.mkv.crdownload", 599s}}, .busy = true},
      {.label = "crdownload written 600 s ago", .files = {{"movie.mkv.crdownload", 600s}}, .busy = false},
      {.label = "extension in capitals", .files = {{"disk.iso.PART", 5s}}, .busy = true},
      {.label = "dated in the future", .files = {{"a.tmp", -30s}}, .busy = true},
      {.label = "hidden partial download", .files = {{".cache.part", 5s}}, .busy = false},
      {.label = "finished files only", .files = {{"report.pdf", 1s}, {"photo.jpg", 0s}}, .busy = false},
      {.label = "partial download inside a subfolder",
       .files = {{"sub/big.zip.download", 5s}},
       .busy = false},
      {.label = "partial folder with fresh content",
       .files = {{"App.download/Contents/payload", 10s},
                 {"App.download/Contents", 900s},
                 {"App.download", 900s}},
       .busy = true},
      {.label = "partial folder with a fresh hidden file",
       .files = {{"b.partial/.meta", 10s}, {"b.partial", 900s}},
       .busy = true},
      {.label = "stale partial folder",
       .files = {{"c.opdownload/data", 900s}, {"c.opdownload", 900s}},
       .busy = false},
      {.label = "extension only as a name", .files = {{"part", 5s}, {"notes.", 5s}}, .busy = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    for (const auto& [file, age] : c.files) touch(folder.path() / file, age);
    EXPECT_EQ(DownloadWatch::busy(folder.path(), kNow), c.busy);
  }
  // A folder that doesn't exist counts as not busy.
  EXPECT_FALSE(DownloadWatch::busy("/nonexistent/Downloads", kNow));
}

TEST(DownloadWatchTest, LatestModificationWalksTheWholeTree) {
  ScratchFolder folder;
  touch(folder.path() / "tree/a/b/deep", 3s);
  touch(folder.path() / "tree/a/b", 50s);
  touch(folder.path() / "tree/a", 50s);
  touch(folder.path() / "tree", 50s);
  touch(folder.path() / "file", 42s);
  // The deepest file decides: its 3 s beat the 50 s of the folders above it.
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "tree"), kNow - 3s);
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "file"), kNow - 42s);
  EXPECT_EQ(DownloadWatch::latestModification(folder.path() / "missing"), std::nullopt);
}

TEST(DownloadWatchTest, DefaultFolderPrefersTheEnvironment) {
  solvane::test_support::ScopedEnvironment downloads("ORVENT_DOWNLOADS", "relative/dl");
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path("relative/dl"));
  // Set but empty falls back to the platform's folder, just like unset.
  downloads.set("");
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path(platform::downloadsFolder()));
  downloads.set(nullptr);
  EXPECT_EQ(DownloadWatch::defaultFolder(), fs::path(platform::downloadsFolder()));
}

}  // namespace
}  // namespace solvane
