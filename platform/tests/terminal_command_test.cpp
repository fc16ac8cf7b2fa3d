#include "platform/terminal_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

using test_support::ScratchFolder;

bool handledAsBefore(int signal, void (*before)(int)) {
  struct sigaction current{};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == before;
}

TEST(TerminalCommandTest, ReportsTheExitStatusOrTheSignalAsAShellDoes) {
  struct Case {
    std::string script;
    int status;
    std::optional<int> signal;
  };
  const Case cases[] = {
      {.script = "exit 0", .status = 0},
      {.script = "exit 3", .status = 3},
      // The stop signals reach the command with their default effect although this process handles them.
      {.script = "kill -INT $$", .status = 128 + SIGINT, .signal = SIGINT},
      {.script = "kill -QUIT $$", .status = 128 + SIGQUIT, .signal = SIGQUIT},
      {.script = "kill -TERM $$", .status = 128 + SIGTERM, .signal = SIGTERM},
      {.script = "kill -HUP $$", .status = 128 + SIGHUP, .signal = SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // "sh" without a folder: found on the search path.
    TerminalCommand command({"sh", "-c", c.script});
    EXPECT_GT(command.pid(), 0);
    const CommandEnding ending = command.wait();
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending.signal, c.signal);
    EXPECT_EQ(ending.toldToStop, std::nullopt);
  }
}

// What reaches the tool while the command runs: Ctrl+C from the terminal reaches both and is only
// noted here; a terminate or hang-up sent to the tool alone is passed on.
TEST(TerminalCommandTest, StopSignalsToThisProcessAreNotedAndTheOthersPassedOn) {
  struct Case {
    int signal;
    std::vector<std::string> command;
    int status;
  };
  const Case cases[] = {
      {.signal = SIGINT, .command = {"sleep", "0.2"}, .status = 0},
      {.signal = SIGQUIT, .command = {"sleep", "0.2"}, .status = 0},
      {.signal = SIGTERM, .command = {"sleep", "30"}, .status = 128 + SIGTERM},
      {.signal = SIGHUP, .command = {"sleep", "30"}, .status = 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    ASSERT_TRUE(handledAsBefore(c.signal, SIG_DFL));
    {
      TerminalCommand command(c.command);
      raise(c.signal);
      const CommandEnding ending = command.wait();
      EXPECT_EQ(ending.status, c.status);
      EXPECT_EQ(ending.toldToStop, c.signal);
    }
    EXPECT_TRUE(handledAsBefore(c.signal, SIG_DFL));
  }
}

TEST(TerminalCommandTest, ASignalIgnoredBeforeStaysIgnoredInBoth) {
  // As in a script's background job (SIGINT) or under nohup (SIGHUP).
  for (int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(signal, &ignore, &previous);
    {
      TerminalCommand command({"sh", "-c", "kill -" + std::to_string(signal) + " $$; exit 4"});
      raise(signal);
      const CommandEnding ending = command.wait();
      EXPECT_EQ(ending.status, 4);
      EXPECT_EQ(ending.toldToStop, std::nullopt);
    }
    EXPECT_TRUE(handledAsBefore(signal, SIG_IGN));
    sigaction(signal, &previous, nullptr);
  }
}

TEST(TerminalCommandTest, TheCommandGetsTheTerminalsThreeDescriptorsAndNoOther) {
  // Inheritable on purpose, like the descriptor a library hands out without close-on-exec.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  ScratchFolder folder;
  const std::string report = (folder.path() / "report").string();
  // The subshell takes the redirection, so the listed shell holds only what it was given.
  TerminalCommand command({"/bin/sh", "-c", "(ls /proc/$$/fd) > " + report});
  EXPECT_EQ(command.wait().status, 0);
  std::ifstream in(report);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "0\n1\n2\n");
  ::close(inheritable);
}

TEST(TerminalCommandTest, ACommandThatCannotStartSaysWhyAndLeavesSignalsAlone) {
  ScratchFolder folder;
  const std::filesystem::path root = folder.path();
  auto file = [&](const std::string& name, const std::string& content, std::filesystem::perms perms) {
    std::ofstream(root / name) << content;
    std::filesystem::permissions(root / name, perms);
    return (root / name).string();
  };
  using std::filesystem::perms;
  const std::string plain = file("notes.txt", "echo never\n", perms::owner_read | perms::owner_write);
  const std::string text = file("text", "echo never\n", perms::owner_all);
  const std::string script = file("script", "#!/solvane/no/such/sh -e\necho never\n", perms::owner_all);
  std::filesystem::create_directory(root / "folder");
  std::filesystem::create_directory(root / "bin");
  file("bin/tool", "echo never\n", perms::owner_read);
  struct Case {
    std::string program;
    CommandStartProblem problem;
    std::errc error;
    std::string interpreter;
  };
  const Case cases[] = {
      {"solvane-no-such-command", CommandStartProblem::notFound, std::errc::no_such_file_or_directory},
      {(root / "missing").string(), CommandStartProblem::noSuchFile, std::errc::no_such_file_or_directory},
      {plain, CommandStartProblem::notExecutable, std::errc::permission_denied},
      // Found on the search path, but not to be run.
      {"tool", CommandStartProblem::notExecutable, std::errc::permission_denied},
      {(root / "folder").string(), CommandStartProblem::folder, std::errc::permission_denied},
      {"/dev/null", CommandStartProblem::notRegularFile, std::errc::permission_denied},
      {text, CommandStartProblem::notProgram, std::errc::executable_format_error},
      {script, CommandStartProblem::interpreterNotFound, std::errc::no_such_file_or_directory,
       "/solvane/no/such/sh"},
      {plain + "/x", CommandStartProblem::other, std::errc::not_a_directory},
  };
  test_support::ScopedEnvironment path("PATH", (root / "bin").string() + ":/usr/bin:/bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      TerminalCommand command({c.program});
      ADD_FAILURE() << "started";
    } catch (const CommandNotStarted& failure) {
      EXPECT_EQ(failure.problem(), c.problem);
      EXPECT_EQ(failure.code(), c.error);
      EXPECT_EQ(failure.interpreter(), c.interpreter);
    }
    EXPECT_TRUE(handledAsBefore(SIGINT, SIG_DFL));
    EXPECT_TRUE(handledAsBefore(SIGTERM, SIG_DFL));
  }
}

TEST(TerminalCommandTest, SignalsAreDescribedInEnglish) {
  EXPECT_EQ(signalDescription(SIGINT), "signal 2 (Interrupt)");
  EXPECT_EQ(signalDescription(SIGTERM), "signal 15 (Terminated)");
  EXPECT_EQ(signalDescription(0), "signal 0");
}

}  // namespace
}  // namespace solvane::platform
