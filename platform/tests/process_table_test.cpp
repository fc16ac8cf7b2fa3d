/*
 * Checks reading the process table twice: against a made-up proc tree, where ids, names and tick
 * counts are known exactly, and against the real /proc with a child started for the purpose. The
 * fixture mixes valid processes with foreign, broken and non-process entries, so the size of the
 * result shows what was filtered out. The last two tests probe whether a pid is alive, using
 * forked children for the cases the test process cannot play itself.
 */
#include "platform/process_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/tests/test_process.h"

namespace solvane::platform {
namespace {

using solvane::testing::ScratchFolder;
using solvane::testing::TestProcess;

using solvane::testing::writeFile;

void fakeProcess(const std::filesystem::path& root, int pid, int ppid, uid_t uid, const std::string& name,
                 long utime, long stime, const std::string& cmdline = "") {
  solvane::testing::writeFakeProcess(root, pid, ppid, uid, name, utime, stime, cmdline);
}

TEST(ProcessTableReaderTest, ReadsTheUsersProcessesFromAFixtureTree) {
  ScratchFolder proc;
  // The fixture's times are in clock ticks, while cpuTime is in seconds. Taking the rate from the
  // system keeps the expectation right on any machine: at 100 ticks per second, 150 + 50 ticks are
  // 2 seconds.
  const double tick = 1.0 / static_cast<double>(clockTicksPerSecond());
  // The length 21 is needed because the arguments end in NUL bytes: 5 + 10 + 6. Without it the
  // string would stop after "node".
  fakeProcess(proc.path(), 300, 1, 1000, "node", 150, 50, std::string("node\0/x/cli.js\0--yes\0", 21));
  // The stat file wraps the name in parentheses, so a name with blanks and its own parentheses
  // shows that the fields after it are still found.
  fakeProcess(proc.path(), 20, 1, 1000, "a (b) c", 0, 0);
  fakeProcess(proc.path(), 7, 1, 0, "rootd", 10, 10);   // another user's
  fakeProcess(proc.path(), 8, 1, 1001, "setuid", 10, 10);
  // Only the real uid counts: this one runs with the user's uid as its effective one.
  writeFile(proc.path() / "8" / "status", "Name:\tsetuid\nUid:\t1001\t1000\t1000\t1000\n");
  // The uid matches here, but the stat line stops after the state, so the process has to be left
  // out.
  writeFile(proc.path() / "9" / "status", "Name:\tbroken\nUid:\t1000\t1000\t1000\t1000\n");
  writeFile(proc.path() / "9" / "stat", "9 (broken) S");
  // A matching uid is not enough either: the folder's name is no pid.
  writeFile(proc.path() / "self" / "status", "Uid:\t1000\n");
  writeFile(proc.path() / "meminfo", "MemTotal: 1 kB\n");

  ProcessTableReader reader(proc.path().string(), 1000);
  auto processes = reader.processes();
  // The indexes below rely on ascending pids; 300 was written before 20.
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0].pid, 20);
  EXPECT_EQ(processes[0].name, "a (b) c");
  EXPECT_EQ(processes[0].cpuTime.count(), 0.0);
  EXPECT_EQ(processes[1].pid, 300);
  EXPECT_EQ(processes[1].ppid, 1);
  EXPECT_EQ(processes[1].name, "node");
  EXPECT_DOUBLE_EQ(processes[1].cpuTime.count(), 200 * tick);

  EXPECT_EQ(reader.commandLine(300), "node /x/cli.js --yes");
  // The limit counts characters of the joined line, blanks included: "node /x" is 7.
  EXPECT_EQ(reader.commandLine(300, 7), "node /x");
  EXPECT_EQ(reader.firstArgument(300), "node");
  EXPECT_EQ(reader.commandLine(4242), "");
  EXPECT_EQ(reader.executablePath(300), "");

  EXPECT_TRUE(ProcessTableReader("/nonexistent/proc", 1000).processes().empty());
}

TEST(ProcessTableReaderTest, SeesAChildOnTheRealProc) {
  ScratchFolder folder;
  // The copy gives the child a file name found in neither its arguments nor another program, so
  // name, first argument and executable path can be told apart. At 13 characters it also fits the
  // kernel's limit of 15 for process names.
  auto program = solvane::testing::copyProgram("/bin/sleep", folder.path() / "solvane-probe");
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

TEST(ProcessAliveTest, NullSignalDecides) {
  EXPECT_TRUE(processAlive(::getpid()));
  // 0 and negative pids would address process groups.
  EXPECT_FALSE(processAlive(0));
  EXPECT_FALSE(processAlive(-1));

  // The child has to be reaped before the check: until waitpid collects it, it remains as a zombie
  // and a null signal to it still succeeds.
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
    // Called by root, setuid gives up the real, effective and saved ids together. Status 2 keeps a
    // failure here apart from a wrong answer, which is 1, and _exit keeps the child from running
    // the test program's own cleanup.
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
