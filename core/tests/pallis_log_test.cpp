/*
 * Checks PallisLog mostly against real files in a scratch folder that belongs to one test. line()
 * turns a message and a date into a single stamped, escaped and length-limited line; writeTo()
 * takes a path, creates missing folders, rotates a full file and appends. The tests read the disk
 * back after a write, because a line that cannot be written is dropped without an exception. Fixed
 * dates are used where exact text is compared, and the current date where only the shape or the
 * absence of a line counts.
 */
#include "core/pallis_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/testing/other_user.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;

class PallisLogTest : public ::testing::Test {
 protected:
  test_support::ScratchFolder folder_;
  // Set from folder_, so it has to stay declared after it: members are initialised in declaration
  // order. GoogleTest builds a new fixture for each test, so each one gets its own folder_ object.
  const fs::path root_ = folder_.path();
};

TEST_F(PallisLogTest, FileLivesInTheStateFolder) {
  EXPECT_EQ(PallisLog::fileURL("com.fennick.solvane"),
            platform::stateHome() + "/com.fennick.solvane/app.log");
}

TEST_F(PallisLogTest, LinesAndEscapedBreaks) {
  // The fraction .75 is cut off rather than rounded up, so the stamp still ends in 21:00:00Z.
  const Date now = dateFromSeconds(1750280400.75);
  struct Case {
    const char* message;
    const char* line;
  } cases[] = {
      {.message = "Session started", .line = "2025-06-18T21:00:00Z Session started\n"},
      {.message = "", .line = "2025-06-18T21:00:00Z \n"},
      {.message = "a\nb", .line = "2025-06-18T21:00:00Z a\\nb\n"},
      {.message = "a\r\n2025-06-18T21:00:01Z forged",
       .line = "2025-06-18T21:00:00Z a\\r\\n2025-06-18T21:00:01Z forged\n"},
      {.message = "Đã tắt", .line = "2025-06-18T21:00:00Z Đã tắt\n"},
      {.message = "tab\there", .line = "2025-06-18T21:00:00Z tab\\there\n"},
      {.message = "\x1b[31mred\x1b[0m\x7f", .line = "2025-06-18T21:00:00Z \\x1b[31mred\\x1b[0m\\x7f\n"},
      {.message = "c1 \xc2\x9b"
                  "2J",
       .line = "2025-06-18T21:00:00Z c1 \\u009b2J\n"},
      {.message = "not utf-8 \xff\xc3(", .line = "2025-06-18T21:00:00Z not utf-8 \\xff\\xc3(\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(PallisLog::line(c.message, now), c.line);
  }
}

TEST_F(PallisLogTest, CreatesFolderAndAppendsInOrder) {
  // Neither "deep" nor the folder below it exists yet, so the first write has to create both
  // levels before it can open the file.
  const fs::path file = root_ / "deep" / "com.fennick.solvane" / "app.log";
  PallisLog::writeTo(file.string(), "first", dateFromSeconds(0));
  EXPECT_EQ(readFile(file), "1970-01-01T00:00:00Z first\n");
  PallisLog::writeTo(file.string(), "second", dateFromSeconds(61));
  EXPECT_EQ(readFile(file), "1970-01-01T00:00:00Z first\n1970-01-01T00:01:01Z second\n");
}

TEST_F(PallisLogTest, TheLogIsPrivateWhateverTheUmask) {
  // With a umask of 0 no permission bit is masked out, so the private modes checked below can only
  // come from writeTo() itself. The umask belongs to the whole process and is put back right after
  // the write.
  const mode_t old = ::umask(0);
  const fs::path file = root_ / "state" / "com.fennick.solvane" / "app.log";
  PallisLog::writeTo(file.string(), "power sleep failed", dateFromSeconds(0));
  ::umask(old);
  auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(file.parent_path()), fs::perms::owner_all);
  // A parent that had to be created on the way is as private as the log's own folder.
  EXPECT_EQ(mode(root_ / "state"), fs::perms::owner_all);
}

TEST_F(PallisLogTest, UnwritablePlaceIsIgnored) {
  fs::create_directories(root_);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before writeTo() meets it.
  std::ofstream(root_ / "plain-file") << "x";
  // The folder would have to be created inside a regular file.
  EXPECT_NO_THROW(
      PallisLog::writeTo((root_ / "plain-file" / "sub" / "app.log").string(), "lost", currentDate()));
  EXPECT_FALSE(fs::exists(root_ / "plain-file" / "sub"));
  EXPECT_NO_THROW(PallisLog::writeTo(root_.string(), "a folder, not a file", currentDate()));
}

TEST_F(PallisLogTest, AHugeMessageIsCutAtACharacterWithAnEllipsis) {
  const Date now = dateFromSeconds(0);
  const std::string stamp = "1970-01-01T00:00:00Z ";
  // 10 MB of a when-text from a caller: escapes and two-byte characters at the cut.
  std::string huge;
  while (huge.size() < 10'000'000) huge += "\x1b[2J\u0111";
  const std::string cut = PallisLog::line(huge, now);
  // The ellipsis and line feed come on top of maxMessageBytes: three bytes of UTF-8 plus one.
  EXPECT_LE(cut.size(), stamp.size() + PallisLog::maxMessageBytes + std::string("\u2026\n").size());
  EXPECT_TRUE(cut.ends_with("\u2026\n"));
  EXPECT_TRUE(cut.starts_with(stamp + "\\x1b[2J\u0111\\x1b[2J"));
  EXPECT_EQ(cut.find('\x1b'), std::string::npos);
  // Whole pieces only: the text before the ellipsis ends after a full escape or character.
  const std::string kept =
      cut.substr(stamp.size(), cut.size() - stamp.size() - std::string("\u2026\n").size());
  EXPECT_TRUE(kept.ends_with("\u0111") || kept.ends_with("[2J") || kept.ends_with("\\x1b"));

  // The limit is inclusive: exactly maxMessageBytes pass uncut, and one more byte is replaced by
  // the ellipsis while all the allowed bytes before it stay.
  const std::string exact(PallisLog::maxMessageBytes, 'a');
  EXPECT_EQ(PallisLog::line(exact, now), stamp + exact + "\n");
  EXPECT_EQ(PallisLog::line(exact + "b", now), stamp + exact + "\u2026\n");
}

TEST_F(PallisLogTest, TheLogRotatesKeepingOnePreviousFile) {
  const fs::path file = root_ / "app.log";
  const fs::path previous = root_ / "app.log.1";
  const std::string message(1000, 'x');
  const size_t lineBytes = PallisLog::line(message, dateFromSeconds(0)).size();
  // Rounded up, so the last of these lines is the one that reaches the limit. A line here has 21
  // bytes of stamp, 1000 of message and a line feed, 1022 in all; a limit of 3000 would give (3000
  // + 1021) / 1022 = 3 lines, or 3066 bytes.
  const size_t perFile = (PallisLog::rotationBytes + lineBytes - 1) / lineBytes;
  for (size_t i = 0; i < perFile; ++i) PallisLog::writeTo(file.string(), message, dateFromSeconds(0));
  // Rotation looks at the size before a write, so the line that crosses the limit still lands in
  // the old file and only the next call moves it away.
  EXPECT_FALSE(fs::exists(previous));
  EXPECT_GE(fs::file_size(file), PallisLog::rotationBytes);

  PallisLog::writeTo(file.string(), "first of the new file", dateFromSeconds(0));
  EXPECT_EQ(fs::file_size(previous), perFile * lineBytes);
  EXPECT_EQ(readFile(file), "1970-01-01T00:00:00Z first of the new file\n");

  // The next rotation replaces the previous file: never more than two.
  for (size_t i = 0, before = 0; i <= perFile && fs::file_size(file) >= before; ++i) {
    // A file smaller than before the write means that it was rotated, which ends the loop. The
    // bound on i stops it if no rotation happens.
    before = fs::file_size(file);
    PallisLog::writeTo(file.string(), message, dateFromSeconds(0));
  }
  // The short line opened the file that has just been rotated, so finding it here proves that the
  // older app.log.1 was replaced.
  EXPECT_TRUE(readFile(previous).starts_with("1970-01-01T00:00:00Z first of the new file\n"));
  EXPECT_EQ(fs::file_size(file), lineBytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(PallisLogTest, AFifoOrALinkInPlaceOfTheLogIsLeftAlone) {
  const fs::path file = root_ / "app.log";
  // An assertion that ends the test, since the write below would otherwise simply create a regular
  // file.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Without a reader an open for writing would wait; the line is dropped at once instead.
  PallisLog::writeTo(file.string(), "not into a FIFO", currentDate());
  EXPECT_TRUE(fs::is_fifo(file));
  // Frees the path, because create_symlink() fails on an existing name.
  fs::remove(file);

  const fs::path target = root_ / "target.txt";
  std::ofstream(target) << "someone else's text\n";
  fs::create_symlink(target, file);
  PallisLog::writeTo(file.string(), "not through a link", currentDate());
  EXPECT_EQ(readFile(target), "someone else's text\n");
  EXPECT_TRUE(fs::is_symlink(file));
}

// The log's folder is refused like the mailbox's: a link in its place is not written through, nor is
// another user's folder written into.
TEST_F(PallisLogTest, ALinkOrAnotherUsersFolderInPlaceOfTheLogFolderIsRefused) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path folder = root_ / "state" / "com.fennick.solvane";
  fs::create_directories(folder.parent_path());
  fs::create_symlink(elsewhere, folder);
  PallisLog::writeTo((folder / "app.log").string(), "not through a link", currentDate());
  // Checked on the link's target, where a followed link would have left app.log.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_symlink(folder));

  // A link among the parents is the user's own layout and is followed.
  const fs::path linkedParent = root_ / "linked-state";
  // The link may be made before its target, but the target has to exist by the time writeTo()
  // walks through it.
  fs::create_symlink(root_ / "real-state", linkedParent);
  fs::create_directories(root_ / "real-state");
  PallisLog::writeTo((linkedParent / "com.fennick.solvane" / "app.log").string(), "kept", dateFromSeconds(0));
  EXPECT_EQ(readFile(root_ / "real-state" / "com.fennick.solvane" / "app.log"),
            "1970-01-01T00:00:00Z kept\n");

  // The checks above have already run by now; only the part with the foreign owner is skipped.
  if (!test_support::canGiveAway()) GTEST_SKIP() << "needs root to give a folder away";
  const fs::path foreign = root_ / "foreign";
  fs::create_directories(foreign);
  ASSERT_TRUE(test_support::giveToOtherUser(foreign));
  PallisLog::writeTo((foreign / "app.log").string(), "not into another user's folder", currentDate());
  EXPECT_TRUE(fs::is_empty(foreign));
}

// The file shown to the user exists even before the first line, private, and what was logged stays.
TEST_F(PallisLogTest, TheShownFileExistsAndKeepsItsLines) {
  // Points the state folder into the scratch folder, since shownFileURL() takes an identifier and
  // no path.
  test_support::ScopedEnvironment state("XDG_STATE_HOME", (root_ / "state").string());
  const fs::path file = root_ / "state" / "com.fennick.solvane" / "app.log";
  // The call is also what creates the file and its folders; nothing before it in this test touches
  // the disk there.
  EXPECT_EQ(PallisLog::shownFileURL("com.fennick.solvane"), file.string());
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(readFile(file), "");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  PallisLog::writeTo(file.string(), "first", dateFromSeconds(0));
  // Called for its side effect alone: asking again for an existing file must not truncate it.
  PallisLog::shownFileURL("com.fennick.solvane");
  EXPECT_EQ(readFile(file), "1970-01-01T00:00:00Z first\n");
}

TEST_F(PallisLogTest, ConcurrentWritersNeverInterleave) {
  const fs::path file = root_ / "app.log";
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::string padding(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads are still running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        PallisLog::writeTo(file.string(),
                           "writer " + std::to_string(t) + " line " + std::to_string(i) + " " + padding,
                           currentDate());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream in(readFile(file));
  const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ writer \d line \d+ x{300})");
  // The line number expected next from each writer. Lines of different writers may mix in any
  // order, but each counter has to rise by one.
  std::vector<int> next(kThreads, 0);
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    ASSERT_TRUE(std::regex_match(line, shape)) << line;
    // The stamp and its space fill 0 to 20 and "writer " fills 21 to 27, so the digit is at 28.
    // This needs kThreads to stay at 10 or below. " line " then starts at 29 and its number at 35,
    // where the search for the closing space begins.
    const int writer = line[28] - '0';
    // Each writer's own lines stay in call order.
    EXPECT_EQ(line.substr(29, line.find(' ', 35) - 29), " line " + std::to_string(next[writer]++));
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace solvane
