#include "platform/terminal_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

using test_support::ScratchFolder;

bool ignores(int signal) {
  struct sigaction current{};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

TEST(TerminalCommandTest, ReportsTheExitStatusOrTheSignalAsAShellDoes) {
  struct Case {
    std::string script;
    int status;
  };
  const Case cases[] = {
      {.script = "exit 0", .status = 0},
      {.script = "exit 3", .status = 3},
      // Interrupts reach the command with their default effect although this process ignores them.
      {.script = "kill -INT $$", .status = 128 + SIGINT},
      {.script = "kill -QUIT $$", .status = 128 + SIGQUIT},
      {.script = "kill -TERM $$", .status = 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // "sh" without a folder: found on the search path.
    TerminalCommand command({"sh", "-c", c.script});
    EXPECT_GT(command.pid(), 0);
    EXPECT_EQ(command.wait(), c.status);
  }
}

TEST(TerminalCommandTest, ThisProcessIgnoresInterruptsOnlyWhileTheCommandRuns) {
  ASSERT_FALSE(ignores(SIGINT));
  {
    TerminalCommand command({"sleep", "0.2"});
    EXPECT_TRUE(ignores(SIGINT));
    EXPECT_TRUE(ignores(SIGQUIT));
    // What the terminal's Ctrl+C does to us while the command is in front.
    raise(SIGINT);
    EXPECT_EQ(command.wait(), 0);
  }
  EXPECT_FALSE(ignores(SIGINT));
  EXPECT_FALSE(ignores(SIGQUIT));
}

TEST(TerminalCommandTest, AnInterruptIgnoredBeforeStaysIgnoredInTheCommand) {
  // As in a script's background job: the shell started us with SIGINT ignored.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  {
    TerminalCommand command({"sh", "-c", "kill -INT $$; exit 4"});
    EXPECT_EQ(command.wait(), 4);
  }
  EXPECT_TRUE(ignores(SIGINT));
  sigaction(SIGINT, &previous, nullptr);
}

TEST(TerminalCommandTest, TheCommandGetsTheTerminalsThreeDescriptorsAndNoOther) {
  // Inheritable on purpose, like the descriptor a library hands out without close-on-exec.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  ScratchFolder folder;
  const std::string report = (folder.path() / "report").string();
  // The subshell takes the redirection, so the listed shell holds only what it was given.
  TerminalCommand command({"/bin/sh", "-c", "(ls /proc/$$/fd) > " + report});
  EXPECT_EQ(command.wait(), 0);
  std::ifstream in(report);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "0\n1\n2\n");
  ::close(inheritable);
}

TEST(TerminalCommandTest, ACommandThatCannotStartSaysWhyAndLeavesSignalsAlone) {
  ScratchFolder folder;
  const std::string plain = (folder.path() / "notes.txt").string();
  std::ofstream(plain) << "echo never\n";
  ::chmod(plain.c_str(), 0600);
  struct Case {
    std::string program;
    std::errc error;
  };
  const Case cases[] = {
      {.program = "solvane-no-such-command", .error = std::errc::no_such_file_or_directory},
      {.program = plain, .error = std::errc::permission_denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      TerminalCommand command({c.program});
      ADD_FAILURE() << "started";
    } catch (const std::system_error& failure) {
      EXPECT_EQ(failure.code(), c.error);
    }
    EXPECT_FALSE(ignores(SIGINT));
  }
}

}  // namespace
}  // namespace solvane::platform
