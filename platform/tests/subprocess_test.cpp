/*
 * Checks three ways of starting a program: waiting for its status, capturing its output, and
 * starting it detached. The first two can be judged by what they return. A detached program
 * outlives the call, so it writes a report file that the test waits for and reads. Each report is
 * written under a temporary name and then renamed, so that once the file exists it is complete.
 */
#include "platform/subprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane::platform {
namespace {

using solvane::test_support::ScopedEnvironment;
using solvane::test_support::ScratchFolder;
using solvane::test_support::waitUntil;

// A normal exit gives its code and a death by signal gives the signal's number. Both share one
// int, so a program killed by SIGTERM cannot be told from one that exits with 15.
TEST(SubprocessTest, RunAndWaitReturnsTheExitStatusOrTheSignal) {
  struct Case {
    const char* script;
    int status;
  };
  const Case cases[] = {
      {.script = "exit 0", .status = 0},
      {.script = "exit 1", .status = 1},
      {.script = "exit 42", .status = 42},
      {.script = "kill -TERM $$", .status = SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", c.script}), c.status);
  }
}

TEST(SubprocessTest, ProgramThatCannotBeStartedThrowsTheSystemError) {
  ScratchFolder folder;
  std::string notExecutable = (folder.path() / "plain").string();
  // A newly created file has no execute permission, so it exists but cannot be started, which
  // gives EACCES instead of ENOENT.
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {
      {.program = (folder.path() / "missing").string(), .error = ENOENT},
      {.program = notExecutable, .error = EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      runAndWait(c.program, {});
      ADD_FAILURE() << "did not throw";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.error);
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.program));
    }
    // Capturing has to report the failed start in the same way, not as an empty output with some
    // status.
    EXPECT_THROW(runAndCapture(c.program, {}), std::system_error);
  }
}

TEST(SubprocessTest, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  // echo joins its arguments with single blanks, so the two blanks survive only if they arrive
  // inside one argument. A shell in between would also have expanded the variable, the backquotes
  // and the star.
  auto result = runAndCapture("/bin/echo", {"two  blanks", "$HOME;", "`id`", "*"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "two  blanks $HOME; `id` *\n");
}

TEST(SubprocessTest, CaptureKeepsStandardOutputOnlyAndWaitsForTheStatus) {
  auto result =
      runAndCapture("/bin/sh", {"-c", "echo out; echo err >&2; read line; echo \"in:$line\"; exit 3"});
  EXPECT_EQ(result.status, 3);
  // Standard input is /dev/null, so the read ends at once with nothing.
  EXPECT_EQ(result.output, "out\nin:\n");
}

TEST(SubprocessTest, CaptureReadsLargeOutputWithoutDeadlock) {
  auto result =
      runAndCapture("/bin/sh", {"-c", "i=0; while [ $i -lt 20000 ]; do echo 0123456789; i=$((i+1)); done"});
  EXPECT_EQ(result.status, 0);
  // 20000 lines of 10 digits and a newline are 220000 bytes, more than the 64 KiB a Linux pipe
  // holds by default. The program would block on writing if its output were read only after it had
  // ended.
  EXPECT_EQ(result.output.size(), 20000u * 11u);
}

TEST(SubprocessTest, StartDetachedRunsTheProgramInItsOwnSessionOutsideOurChildren) {
  ScratchFolder folder;
  std::string report = (folder.path() / "report").string();
  // The program reports its session and parent once it is running on its own.
  std::string script = "sleep 0.2; cut -d' ' -f4,6 /proc/$$/stat > " + report + ".tmp; echo $$ >> " + report +
                       ".tmp; mv " + report + ".tmp " + report;
  ASSERT_TRUE(startDetached("/bin/sh", {"-c", script}));
  ASSERT_TRUE(waitUntil([&] { return access(report.c_str(), F_OK) == 0; }));
  pid_t ppid = 0, sid = 0, pid = 0;
  // The first line holds fields 4 and 6 of the stat file, parent and session, and the second the
  // shell's own pid. The script's short sleep lets the start finish first, so that the parent read
  // is the lasting one.
  std::ifstream(report) >> ppid >> sid >> pid;
  // A session's id is the pid of the process that created it, so equal numbers mean that the
  // program leads a session of its own.
  EXPECT_EQ(sid, pid);
  EXPECT_NE(ppid, getpid());
}

TEST(SubprocessTest, EveryStartedProgramHasOnlyStandardInputOutputAndError) {
  // Inheritable on purpose, like the descriptor a library hands out without close-on-exec.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  ScratchFolder folder;
  const std::string report = (folder.path() / "report").string();
  // The shell lists its own descriptors from a child; the subshell takes the redirection, which dash
  // would otherwise make in itself, keeping its standard output in a spare descriptor.
  const std::string listing = "(ls /proc/$$/fd) > " + report + ".tmp; mv " + report + ".tmp " + report;
  // Removing the file after reading matters: otherwise the next wait would end at once on the
  // previous program's report.
  auto reported = [&] {
    EXPECT_TRUE(waitUntil([&] { return access(report.c_str(), F_OK) == 0; }));
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(report);
    return text;
  };

  // The final ":" keeps the shell from replacing itself with ls as its last command. $$ would then
  // name ls, whose list includes the descriptor it reads the folder through.
  EXPECT_EQ(runAndCapture("/bin/sh", {"-c", "ls /proc/$$/fd; :"}).output, "0\n1\n2\n");
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", listing}), 0);
  EXPECT_EQ(reported(), "0\n1\n2\n");
  ASSERT_TRUE(startDetached("/bin/sh", {"-c", listing}));
  EXPECT_EQ(reported(), "0\n1\n2\n");
  ::close(inheritable);
}

TEST(SubprocessTest, StartDetachedGivesTheProgramDefaultSignalsWhateverWeIgnore) {
  // The tool ignores Ctrl+C while a command runs in front and may start the app meanwhile.
  struct sigaction ignore{}, previousInterrupt{}, previousQuit{};
  ignore.sa_handler = SIG_IGN;
  // Ignored signals stay ignored across exec, unlike handlers, so the program would inherit this
  // unless the start resets it.
  sigaction(SIGINT, &ignore, &previousInterrupt);
  sigaction(SIGQUIT, &ignore, &previousQuit);
  ScratchFolder folder;
  const std::string report = (folder.path() / "report").string();
  const bool started = startDetached(
      "/bin/sh", {"-c", "grep SigIgn /proc/$$/status > " + report + ".tmp; mv " + report + ".tmp " + report});
  // Restored before the first assertion, which could leave the test and let the later ones run
  // with Ctrl+C ignored.
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGQUIT, &previousQuit, nullptr);
  ASSERT_TRUE(started);
  ASSERT_TRUE(waitUntil([&] { return access(report.c_str(), F_OK) == 0; }));
  std::string label, mask;
  std::ifstream(report) >> label >> mask;
  // The mask is hexadecimal and signal n is bit n - 1: SIGINT, 2, is 0x2 and SIGQUIT, 3, is 0x4.
  // Other bits may be set and are not checked.
  const unsigned long ignored = std::stoul(mask, nullptr, 16);
  EXPECT_EQ(ignored & (1UL << (SIGINT - 1)), 0UL) << mask;
  EXPECT_EQ(ignored & (1UL << (SIGQUIT - 1)), 0UL) << mask;
}

TEST(SubprocessTest, StartDetachedSetsAndRemovesTheNamedVariablesAndKeepsTheRest) {
  ScopedEnvironment kept("SOLVANE_KEPT", "kept");
  ScopedEnvironment dropped("SOLVANE_DROPPED", "stale");
  ScopedEnvironment changed("SOLVANE_CHANGED", "old");
  ScratchFolder folder;
  const std::string report = (folder.path() / "report").string();
  // An empty value in the map removes the variable. ${SOLVANE_DROPPED-unset} prints "unset" only
  // when the variable does not exist; one that was merely empty would print nothing. The last
  // value holds a blank and an equals sign to show that it is passed on whole.
  ASSERT_TRUE(startDetached(
      "/bin/sh",
      {"-c", "echo \"$SOLVANE_KEPT|${SOLVANE_DROPPED-unset}|$SOLVANE_CHANGED|$SOLVANE_NEW\" > " + report +
                 ".tmp; mv " + report + ".tmp " + report},
      {{"SOLVANE_DROPPED", ""}, {"SOLVANE_CHANGED", "new"}, {"SOLVANE_NEW", "a b=c"}}));
  ASSERT_TRUE(waitUntil([&] { return access(report.c_str(), F_OK) == 0; }));
  std::string line;
  std::getline(std::ifstream(report), line);
  EXPECT_EQ(line, "kept|unset|new|a b=c");
}

TEST(SubprocessTest, StartDetachedReportsAProgramThatCannotBeExecuted) {
  ScratchFolder folder;
  // A failed exec is reported by the return value here, where the waiting variants throw.
  EXPECT_FALSE(startDetached((folder.path() / "missing").string(), {}));
}

}  // namespace
}  // namespace solvane::platform
