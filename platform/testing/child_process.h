// Test support: programs a test starts and that end with it. spawnProgram is the tests' one way to
// start a program; ChildProcess runs a helper service (a private dbus-daemon, python3-dbusmock) and
// asks it to end; TestProcess runs a subject that tests find on the real /proc, in a process group of
// its own that is killed whole, so nothing it started outlives the test. Header-only and without
// dependencies.
#ifndef SOLVANE_PLATFORM_TESTING_CHILD_PROCESS_H_
#define SOLVANE_PLATFORM_TESTING_CHILD_PROCESS_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

extern char** environ;

namespace solvane::test_support {

// Starts `program` with `argv` (argv[0] included) and exactly `environment` ("NAME=value" entries).
// `actions`, when not null, arrange its standard streams (the caller still owns and destroys them);
// `ownGroup` puts the child in a new process group led by itself. Throws when it cannot start.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment,
                          const posix_spawn_file_actions_t* actions = nullptr, bool ownGroup = false) {
  auto pointers = [](const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
  };
  auto argvPointers = pointers(argv);
  auto environmentPointers = pointers(environment);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  int error = posix_spawn(&pid, program.c_str(), actions, &attributes, argvPointers.data(),
                          environmentPointers.data());
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

namespace detail {

// spawnProgram with this process's environment plus `extra` ("NAME=value" entries, which win).
// `standardOutput`, when not -1, becomes the child's standard output.
inline pid_t spawnChild(const std::string& program, const std::vector<std::string>& argv,
                        const std::vector<std::string>& extra, int standardOutput, bool ownGroup) {
  std::vector<std::string> environment(extra);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standardOutput != -1) posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  try {
    const pid_t pid = spawnProgram(program, argv, environment, &actions, ownGroup);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
}

}  // namespace detail

// A helper process that runs until the test ends; SIGTERM and a wait on destruction.
class ChildProcess {
 public:
  // argv[0] is the program's path. `extraEnvironment` entries ("NAME=value") are added to this
  // process's environment. With `readFirstLine`, standard output is a pipe and its first line is kept
  // in firstLine().
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
               bool readFirstLine = false) {
    if (!readFirstLine) {
      pid_ = detail::spawnChild(argv[0], argv, extraEnvironment, -1, false);
      return;
    }
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    platform::FileDescriptor readEnd(ends[0]);
    platform::FileDescriptor writeEnd(ends[1]);
    pid_ = detail::spawnChild(argv[0], argv, extraEnvironment, writeEnd.get(), false);
    // Only the child may hold the write end now, or a child that closes its output early would leave
    // the read below waiting.
    writeEnd.close();
    char c;
    while (read(readEnd.get(), &c, 1) == 1 && c != '\n') firstLine_ += c;
  }
  ~ChildProcess() {
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a stopped child would hold the terminate until it runs again
    int status;
    waitpid(pid_, &status, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  const std::string& firstLine() const { return firstLine_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string firstLine_;
};

// A program run under its own process group, with this process's environment; the group is killed
// (SIGKILL) and the program reaped on stop() or destruction.
class TestProcess {
 public:
  // Runs `program` with `argv` (argv[0] included, and free to differ from the program's name).
  // Returns once the kernel shows the new program's command line: posix_spawn hands control back
  // while exec is still setting it up, when /proc/<pid>/cmdline reads empty.
  TestProcess(const std::filesystem::path& program, const std::vector<std::string>& argv)
      : pid_(detail::spawnChild(program.string(), argv, {}, -1, true)) {
    const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
    for (int tries = 0; tries < 500; ++tries) {
      std::ifstream in(cmdline);
      if (in.get() != std::char_traits<char>::eof()) return;
      ::usleep(10'000);
    }
  }
  ~TestProcess() { stop(); }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Kills the whole group and reaps the child.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A copy of a system program under another name, so the kernel reports that name for it.
inline std::filesystem::path copyProgram(const std::filesystem::path& source,
                                         const std::filesystem::path& target) {
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  return target;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_CHILD_PROCESS_H_
