#include "platform/process_table_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/child_process.h"
#include "platform/testing/fake_proc.h"

namespace solvane::platform {
namespace {

using solvane::test_support::ScratchFolder;
using solvane::test_support::TestProcess;

using solvane::test_support::writeFile;

using solvane::test_support::writeFakeProcess;

TEST(ProcessTableReaderTest, ReadsTheUsersProcessesFromAFixtureTree) {
  ScratchFolder proc;
  const double tick = 1.0 / static_cast<double>(clockTicksPerSecond());
  writeFakeProcess(proc.path(), {.pid = 300,
                                 .name = "node",
                                 .utime = 150,
                                 .stime = 50,
                                 .cmdline = std::string("node\0/x/cli.js\0--yes\0", 21)});
  writeFakeProcess(proc.path(), {.pid = 20, .name = "a (b) c"});
  writeFakeProcess(proc.path(),
                   {.pid = 7, .uid = 0, .name = "rootd", .utime = 10, .stime = 10});  // another user's
  writeFakeProcess(proc.path(), {.pid = 8, .uid = 1001, .name = "setuid", .utime = 10, .stime = 10});
  // Only the real uid counts: this one runs with the user's uid as its effective one.
  writeFile(proc.path() / "8" / "status", "Name:\tsetuid\nUid:\t1001\t1000\t1000\t1000\n");
  writeFile(proc.path() / "9" / "status", "Name:\tbroken\nUid:\t1000\t1000\t1000\t1000\n");
  writeFile(proc.path() / "9" / "stat", "9 (broken) S");
  writeFile(proc.path() / "self" / "status", "Uid:\t1000\n");
  writeFile(proc.path() / "meminfo", "MemTotal: 1 kB\n");

  ProcessTableReader reader(proc.path().string(), 1000);
  auto processes = reader.processes();
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0].pid, 20);
  EXPECT_EQ(processes[0].name, "a (b) c");
  EXPECT_EQ(processes[0].cpuTime.count(), 0.0);
  EXPECT_EQ(processes[1].pid, 300);
  EXPECT_EQ(processes[1].ppid, 1);
  EXPECT_EQ(processes[1].name, "node");
  EXPECT_DOUBLE_EQ(processes[1].cpuTime.count(), 200 * tick);

  EXPECT_EQ(reader.commandLine(300), "node /x/cli.js --yes");
  EXPECT_EQ(reader.commandLine(300, 7), "node /x");
  EXPECT_EQ(reader.firstArgument(300), "node");
  EXPECT_EQ(reader.commandLine(4242), "");
  EXPECT_EQ(reader.executablePath(300), "");

  EXPECT_TRUE(ProcessTableReader("/nonexistent/proc", 1000).processes().empty());
}

// A tree walked by its entries' owners (as procfs is) takes a process for the owner's whatever its
// status file says, and skips the status file of every other.
TEST(ProcessTableReaderTest, ReadsUsersFromEntryOwnersWhenAskedTo) {
  ScratchFolder proc;
  const uid_t runner = ::geteuid();
  writeFakeProcess(proc.path(), {.pid = 10, .uid = runner + 7, .name = "mine"});
  writeFile(proc.path() / "11" / "stat", "11 (nostatus) S 1 1 1 0 -1 4194304 99 0 0 0 5 5 0 0 20 0 1 0 9\n");

  auto pids = [&](uid_t uid) {
    std::vector<int32_t> found;
    for (const auto& process :
         ProcessTableReader(proc.path().string(), uid, ProcessTableReader::Users::byEntryOwner).processes())
      found.push_back(process.pid);
    return found;
  };
  EXPECT_EQ(pids(runner), (std::vector<int32_t>{10, 11}));
  EXPECT_TRUE(pids(runner + 7).empty());
  // Read by the status file, the real uid decides again.
  ProcessTableReader byStatus(proc.path().string(), runner + 7, ProcessTableReader::Users::byStatusFile);
  ASSERT_EQ(byStatus.processes().size(), 1u);
  EXPECT_EQ(byStatus.processes()[0].name, "mine");
}

// The name runs from the first "(" to the last ")", whatever it holds; a process whose stat line is cut
// short, malformed or gone between the listing and the read is left out, and the walk goes on.
TEST(ProcessTableReaderTest, StatLinesAsTheKernelWritesThem) {
  struct Case {
    const char* stat;  // the line after "<pid> "; null: the folder is listed but holds no stat file
    const char* name;  // null: left out
    int32_t ppid = 0;
    int ticks = 0;  // utime + stime
  } cases[] = {
      {.stat = "(plain) S 4 1 1 0 -1 4194304 99 0 0 0 5 6 0 0 20 0 1 0 9\n",
       .name = "plain",
       .ppid = 4,
       .ticks = 11},
      {.stat = "(x) 1 2 (y) S 4 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 9\n",
       .name = "x) 1 2 (y",
       .ppid = 4,
       .ticks = 11},
      {.stat = "(two  spaces ) S 7 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 9\n",
       .name = "two  spaces ",
       .ppid = 7,
       .ticks = 2},
      {.stat = "(()) S 7 1 1 0 -1 0 0 0 0 0 0 3 0 0 20 0 1 0 9\n", .name = "()", .ppid = 7, .ticks = 3},
      {.stat = "() S 7 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9\n", .name = "", .ppid = 7},
      {.stat = "(short) S 4 1 1 0 -1 0 0 0 0 0", .name = nullptr},
      {.stat = "(word) S x 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 9\n", .name = nullptr},
      {.stat = "(open S 4 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 9\n", .name = nullptr},
      {.stat = "", .name = nullptr},
      {.stat = nullptr, .name = nullptr},
  };
  ScratchFolder proc;
  int32_t pid = 100;
  for (const Case& c : cases) {
    const auto folder = proc.path() / std::to_string(pid);
    if (c.stat != nullptr) {
      writeFile(folder / "stat", std::to_string(pid) + " " + c.stat);
    } else {
      std::filesystem::create_directories(folder);
    }
    ++pid;
  }
  const double tick = 1.0 / static_cast<double>(clockTicksPerSecond());
  const auto found =
      ProcessTableReader(proc.path().string(), ::geteuid(), ProcessTableReader::Users::byEntryOwner)
          .processes();
  pid = 100;
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat != nullptr ? c.stat : "(no stat file)");
    const bool listed = at < found.size() && found[at].pid == pid;
    ASSERT_EQ(listed, c.name != nullptr);
    if (listed) {
      EXPECT_EQ(found[at].name, c.name);
      EXPECT_EQ(found[at].ppid, c.ppid);
      EXPECT_DOUBLE_EQ(found[at].cpuTime.count(), c.ticks * tick);
      ++at;
    }
    ++pid;
  }
  EXPECT_EQ(at, found.size());
}

// A walk of many processes closes every file it opened, and one that starts with few descriptors to
// spare still reads every process.
TEST(ProcessTableReaderTest, AWalkOfManyProcessesClosesItsFiles) {
  constexpr int kCount = 300;
  ScratchFolder proc;
  for (int pid = 1; pid <= kCount; ++pid) writeFakeProcess(proc.path(), {.pid = pid, .name = "p"});
  const ProcessTableReader reader(proc.path().string(), ::geteuid(), ProcessTableReader::Users::byEntryOwner);
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = openFiles();
  EXPECT_EQ(reader.processes().size(), static_cast<size_t>(kCount));
  EXPECT_EQ(openFiles(), before);

  pid_t child = ::fork();
  if (child == 0) {
    // Room for the listing and a handful of files beside those already open.
    const rlim_t open = static_cast<rlim_t>(openFiles());
    struct rlimit limit{open + 8, open + 8};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    ::_exit(reader.processes().size() == static_cast<size_t>(kCount) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessTableReaderTest, SeesAChildOnTheRealProc) {
  ScratchFolder folder;
  auto program = solvane::test_support::copyProgram("/bin/sleep", folder.path() / "solvane-probe");
  TestProcess child(program, {"probe-argv0", "30"});
  auto reader = ProcessTableReader::current();

  bool found = false;
  for (const auto& process : reader.processes()) {
    if (process.pid != child.pid()) continue;
    found = true;
    EXPECT_EQ(process.ppid, ::getpid());
    EXPECT_EQ(process.name, "solvane-probe");
    EXPECT_GE(process.cpuTime.count(), 0.0);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(reader.commandLine(child.pid()), "probe-argv0 30");
  EXPECT_EQ(reader.firstArgument(child.pid()), "probe-argv0");
  EXPECT_EQ(reader.executablePath(child.pid()), program.string());
}

// The start time names one process among those that had its pid: the name may hold ") " and spaces,
// and a stat line cut short or without the field gives none.
TEST(ProcessTableReaderTest, StartTimeFromAFixtureTree) {
  ScratchFolder proc;
  writeFakeProcess(proc.path(), {.pid = 41, .name = "x) 1 2 3 (y", .startTime = 987654321});
  writeFakeProcess(proc.path(), {.pid = 42, .name = "plain", .startTime = 5});
  writeFile(proc.path() / "43" / "stat", "43 (short) S 1 1 1 0 -1 4194304 99 0 0 0 0 0 0 0 20 0 1 0");
  writeFile(proc.path() / "44" / "stat", "44 (word) S 1 1 1 0 -1 4194304 99 0 0 0 0 0 0 0 20 0 1 0 12x 1\n");
  writeFile(proc.path() / "stat", "cpu  1 2 3\nintr 5\nbtime 1750000000\nprocesses 9\n");

  ProcessTableReader reader(proc.path().string(), 1000);
  EXPECT_EQ(reader.startTime(41), 987654321u);
  EXPECT_EQ(reader.startTime(42), 5u);
  EXPECT_EQ(reader.startTime(43), std::nullopt);
  EXPECT_EQ(reader.startTime(44), std::nullopt);
  EXPECT_EQ(reader.startTime(45), std::nullopt);  // gone
  EXPECT_EQ(reader.startTime(0), std::nullopt);

  const auto ticks = static_cast<double>(clockTicksPerSecond());
  const auto expected = std::chrono::system_clock::time_point(std::chrono::seconds(1750000000)) +
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(987654321 / ticks));
  EXPECT_EQ(reader.startDate(41), expected);
  EXPECT_EQ(ProcessTableReader("/nonexistent/proc", 1000).startDate(41), std::nullopt);
}

// On the real /proc: a later process has a later (or, within one tick, equal) start, and the wall-clock
// start of this process lies before now.
TEST(ProcessTableReaderTest, StartTimeOnTheRealProc) {
  std::optional<uint64_t> own = processStartTime(::getpid());
  ASSERT_TRUE(own.has_value());
  pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  std::optional<uint64_t> later = processStartTime(child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(later.has_value());
  EXPECT_GE(*later, *own);
  EXPECT_EQ(processStartTime(child), std::nullopt);

  auto started = ProcessTableReader::current().startDate(::getpid());
  ASSERT_TRUE(started.has_value());
  EXPECT_LE(*started, std::chrono::system_clock::now() + std::chrono::seconds(2));
}

TEST(ProcessAliveTest, NullSignalDecides) {
  EXPECT_TRUE(processAlive(::getpid()));
  // 0 and negative pids would address process groups.
  EXPECT_FALSE(processAlive(0));
  EXPECT_FALSE(processAlive(-1));

  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  EXPECT_FALSE(processAlive(gone));
}

TEST(ProcessAliveTest, AnotherUsersProcessCountsAsAlive) {
  if (::getuid() != 0) {
    // Init belongs to root; an ordinary user's null signal to it is refused with EPERM.
    EXPECT_TRUE(processAlive(1));
    return;
  }
  // As root, ask from a child that has given up root, for which our own process is another user's.
  const pid_t parent = ::getpid();
  pid_t child = ::fork();
  if (child == 0) {
    if (::setuid(65534) != 0) ::_exit(2);
    ::_exit(processAlive(parent) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace solvane::platform
