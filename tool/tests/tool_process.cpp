/*
 * Starts programs for the tests with an exactly given environment and collects their exit status
 * and output. StartedProgram, and runProgram as its one-call form, connect the streams to files
 * and read them once the program has ended, while LiveProcess uses pipes so that a test can take
 * turns writing and reading. Both start through spawn and are reaped by the free function finish.
 * A pid_ of -1 marks a process that has been reaped, which keeps the destructors from killing or
 * waiting for it again.
 */
#include "tool/tests/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/testing/child_process.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

namespace {

// Waits for the process to end, starting over when a signal interrupts the wait. status is the
// exit code after a normal exit and the signal's number otherwise; the output is left to the
// callers.
ToolRun finish(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolRun run;
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return run;
}

// Starts program with exactly `environment`; destroys `actions`.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment, posix_spawn_file_actions_t& actions,
            bool ownGroup = false) {
  // A guard object, so the actions are released even if starting the program throws.
  struct Destroy {
    posix_spawn_file_actions_t& actions;
    ~Destroy() { posix_spawn_file_actions_destroy(&actions); }
  } destroy{actions};
  // By convention the first argument is the program itself.
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnProgram(program, argv, environmentLines(environment), &actions, ownGroup);
}

}  // namespace

std::vector<std::string> environmentLines(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : environment) lines.push_back(name + "=" + value);
  return lines;
}

// The complete environment for the tool: apart from the sanitizer options, nothing is taken over
// from the test's own. Folders, mailbox and bus addresses all point below root.
std::map<std::string, std::string> toolEnvironment(const std::string& root) {
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", root + "/home"},
      {"XDG_DATA_HOME", root + "/home/.local/share"},
      {"XDG_STATE_HOME", root + "/home/.local/state"},
      {"XDG_CONFIG_HOME", root + "/home/.config"},
      // No installed desktop entry can stand in for the app.
      {"XDG_DATA_DIRS", root + "/share"},
      {"ORVENT_HOME", root + "/mailbox"},
      {"ORVENT_DRY_RUN", "1"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus"},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/no-system-bus"},
      {"LANG", "C.UTF-8"},
  };
  // Passed on so that a tool built with sanitizers follows the same options as the test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) environment[name] = value;
  }
  // Only the home folder is made. The mailbox is merely named, so a test can tell from its absence
  // that nothing was sent.
  std::filesystem::create_directories(root + "/home");
  return environment;
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               std::string_view input) {
  // Files instead of pipes: the program may write much more than a pipe holds before it reads on.
  const std::string in = streams_.path() / "in", out = streams_.path() / "out", err = streams_.path() / "err";
  // The temporary stream closes at the end of the statement, so the input is complete before the
  // program opens it.
  std::ofstream(in, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The last argument asks for a process group of its own, which the destructor relies on.
  pid_ = spawn(program, arguments, environment, actions, true);
}

StartedProgram::~StartedProgram() {
  if (pid_ <= 0) return;
  // A negative number addresses the whole group, so processes the program started in it end too.
  kill(-pid_, SIGKILL);
  finish();
}

// To be called once: it blocks until the program has ended, and only then are the output files
// complete.
ToolRun StartedProgram::finish() {
  ToolRun run = test_support::finish(pid_);
  pid_ = -1;
  run.out = readFile(streams_.path() / "out");
  run.err = readFile(streams_.path() / "err");
  return run;
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, std::string_view input) {
  // The temporary lasts until finish has returned, so its folder is still there when the files are
  // read.
  return StartedProgram(program, arguments, environment, input).finish();
}

LiveProcess::LiveProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, const std::string& errorFile)
    : errorFile_(errorFile) {
  int in[2], out[2];
  // Close-on-exec keeps the test's ends out of the child; the copies made by dup2 for 0 and 1 do
  // not inherit the flag.
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Each end gets an owner at once, so a failure of the second pipe2 closes the first pipe.
  platform::FileDescriptor childInput(in[0]);
  input_ = platform::FileDescriptor(in[1]);
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  platform::FileDescriptor childOutput(out[1]);
  output_ = platform::FileDescriptor(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childInput.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, childOutput.get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = spawn(program, arguments, environment, actions);
  // Only the child holds its ends now, so each side sees the other's end of file.
  childInput.close();
  childOutput.close();
  // A program that stops reading must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

LiveProcess::~LiveProcess() {
  closeInput();
  closeOutput();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish(pid_);
  }
}

// A pipe may take only part of the bytes, so the rest is sent in further rounds. False means that
// the program no longer reads or that the write failed.
bool LiveProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(input_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::optional<std::string> LiveProcess::readLine() {
  for (;;) {
    // Looks at the stored bytes first: one read may bring several lines, and waiting for more
    // could then block for nothing.
    if (size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd ready{output_.get(), POLLIN, 0};
    // The limit of 60 seconds holds for each wait, not for the line as a whole.
    int polled = poll(&ready, 1, 60'000);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char buffer[65536];
    ssize_t got = read(output_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // At the end of the output an unfinished line stays in pending_ and is not returned.
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

void LiveProcess::closeInput() { input_.close(); }

void LiveProcess::closeOutput() { output_.close(); }

ToolRun LiveProcess::wait() {
  // A program that reads until end of file would otherwise never end, and the wait below would
  // block.
  closeInput();
  ToolRun run = finish(pid_);
  pid_ = -1;
  run.err = readFile(errorFile_);
  return run;
}

}  // namespace solvane::test_support
