#include "platform/subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

#include "platform/file_descriptor.h"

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

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, FileActions* actions) {
  auto argv = argumentVector(program, arguments);
  pid_t pid = 0;
  int error =
      posix_spawn(&pid, program.c_str(), actions ? actions->get() : nullptr, nullptr, argv.data(), environ);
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
  return waitForExit(spawn(program, arguments, nullptr));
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
  pid_t pid = spawn(program, arguments, &actions);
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
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      if (devNull > STDERR_FILENO) close(devNull);
    }
    execve(program.c_str(), argv.data(), environ);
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

}  // namespace solvane::platform
