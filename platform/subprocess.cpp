#include "platform/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>

extern char** environ;

#include "platform/file_descriptor.h"
#include "platform/user_folders.h"

namespace solvane::platform {

namespace {

// argv for exec: the program path, then the arguments, then a null pointer. Points into the strings.
std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Closes every descriptor from `first` up to `last`, both included. Async-signal-safe.
void closeDescriptors(unsigned first, unsigned last) {
  if (first > last) return;
  if (::syscall(SYS_close_range, first, last, 0) == 0) return;
  // Kernels before 5.9: one by one up to the descriptor limit.
  struct rlimit limit{};
  unsigned highest = 1023;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0) {
    highest = static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur - 1, INT_MAX));
  }
  for (unsigned fd = first; fd <= std::min(last, highest); ++fd) ::close(static_cast<int>(fd));
}

// Every child starts with standard input, output and error only: a descriptor this process holds (a
// power hold's lock above all) must not live on in a program that outlasts the hold.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }
  // The actions, with the closing of everything above standard error as the last one.
  posix_spawn_file_actions_t* complete() {
    if (closeAtEnd_) {
      posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
      closeAtEnd_ = false;
    }
    return &actions_;
  }

 private:
  posix_spawn_file_actions_t actions_;
  bool closeAtEnd_ = true;
};

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, FileActions& actions) {
  auto argv = argumentVector(program, arguments);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), actions.complete(), nullptr, argv.data(), environ);
  if (error != 0) throw std::system_error(error, std::generic_category(), program);
  return pid;
}

int waitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return status;
}

}  // namespace

int runAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  FileActions actions;
  return waitForExit(spawn(program, arguments, actions));
}

ProcessOutput runAndCapture(const std::string& program, const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);

  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = spawn(program, arguments, actions);
  // Only the child may hold the write end now, or reading would never see the end of its output.
  writeEnd.close();

  ProcessOutput result;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(readEnd.get(), buffer, sizeof buffer);
    if (count > 0) {
      result.output.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  result.status = waitForExit(pid);
  return result;
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  return startDetached(program, arguments, {});
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& changes) {
  // Built before the fork: the child may not allocate.
  std::vector<std::string> assignments;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view assignment(*entry);
    if (!changes.contains(std::string(assignment.substr(0, assignment.find('='))))) {
      assignments.emplace_back(assignment);
    }
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) assignments.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& assignment : assignments) envp.push_back(assignment.data());
  envp.push_back(nullptr);
  // The grandchild reports a failed exec through this pipe; a successful exec closes it unwritten.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  auto argv = argumentVector(program, arguments);

  // Between fork and exec only async-signal-safe calls: another thread may hold any lock.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The short-lived middle process: its exit hands the grandchild to init.
    pid_t grandchild = fork();
    if (grandchild < 0) {
      int error = errno;
      ssize_t ignored = write(writeEnd.get(), &error, sizeof error);
      (void)ignored;
      _exit(1);
    }
    if (grandchild > 0) _exit(0);
    setsid();
    // A program that outlives us starts with default signal handling, not with what this process
    // ignores or blocks for the moment (the tool ignores Ctrl+C while a command it runs is in front).
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      if (devNull > STDERR_FILENO) close(devNull);
    }
    // Only the error pipe stays open until the exec, which closes it.
    const auto pipeEnd = static_cast<unsigned>(writeEnd.get());
    closeDescriptors(STDERR_FILENO + 1, pipeEnd - 1);
    closeDescriptors(pipeEnd + 1, ~0U);
    execve(program.c_str(), argv.data(), envp.data());
    int error = errno;
    ssize_t ignored = write(writeEnd.get(), &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  writeEnd.close();
  waitForExit(child);
  int error = 0;
  ssize_t count;
  do {
    count = read(readEnd.get(), &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  return count == 0;
}

std::optional<std::string> programInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return ::access(program.c_str(), X_OK) == 0 ? std::optional(program) : std::nullopt;
  }
  const std::string path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace solvane::platform
