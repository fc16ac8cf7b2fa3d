#include "platform/terminal_command.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

extern char** environ;

namespace solvane::platform {

namespace {

// The running command and the last stop signal, for the handlers; one TerminalCommand at a time.
std::atomic<pid_t> runningCommand{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
constexpr std::array<int, 4> kStopSignalNumbers{SIGINT, SIGQUIT, SIGTERM, SIGHUP};
volatile sig_atomic_t stopSignal = 0;

void noteStop(int signal) { stopSignal = signal; }

void passOnStop(int signal) {
  stopSignal = signal;
  const pid_t pid = runningCommand.load();
  if (pid > 0) ::kill(pid, signal);
}

bool wasIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Where execvp would look for `name`, in its order: the name itself when it holds a slash, else each
// folder of PATH (the system's default path without one; an empty entry is the current folder).
std::vector<std::string> candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  if (name.empty()) return {};
  const char* variable = std::getenv("PATH");
  const std::string_view path = variable != nullptr ? variable : "/bin:/usr/bin";
  std::vector<std::string> found;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string_view folder = path.substr(start, end - start);
    found.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
    if (end == path.size()) break;
    start = end + 1;
  }
  return found;
}

// The program a script's "#!" line names, or nothing.
std::string interpreterOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || !line.starts_with("#!")) return {};
  const size_t start = line.find_first_not_of(" \t", 2);
  if (start == std::string::npos) return {};
  const size_t end = line.find_first_of(" \t\r", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// What the file system says about a start that failed with `error`.
CommandNotStarted explain(const std::string& name, const std::vector<std::string>& tried, int error) {
  const bool searched = name.find('/') == std::string::npos;
  // The file that a search found, or the named path.
  const std::string* file = nullptr;
  struct stat info{};
  for (const std::string& path : tried) {
    if (::stat(path.c_str(), &info) == 0) {
      file = &path;
      break;
    }
  }
  if (file == nullptr) {
    if (error == ENOENT) {
      return {error, searched ? CommandStartProblem::notFound : CommandStartProblem::noSuchFile};
    }
    return {error, CommandStartProblem::other};
  }
  if (S_ISDIR(info.st_mode)) return {error, CommandStartProblem::folder};
  if (!S_ISREG(info.st_mode)) return {error, CommandStartProblem::notRegularFile};
  if (error == EACCES && ::access(file->c_str(), X_OK) != 0) {
    return {error, CommandStartProblem::notExecutable};
  }
  if (error == ENOEXEC) return {error, CommandStartProblem::notProgram};
  if (error == ENOENT) return {error, CommandStartProblem::interpreterNotFound, interpreterOf(*file)};
  return {error, CommandStartProblem::other};
}

// In the new process, between fork and exec: only calls that are safe there. Reports a failure's code
// through `report` and ends.
[[noreturn]] void becomeCommand(pid_t parent, int report, const sigset_t& mask,
                                const std::array<bool, 4>& handled, char* const* argv,
                                const std::vector<char*>& paths) {
  int error = 0;
  // Dies with the tool. A tool that died before this line is no longer the parent: the command must
  // not start at all then.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    error = errno;
  } else if (::getppid() != parent) {
    ::_exit(128 + SIGKILL);
  }
  if (error == 0) {
    // Only the terminal's three: a lock or a watch of the tool must not live on in the command. The
    // report's end closes itself on exec.
    if (report > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, report - 1, 0);
    ::close_range(report + 1, ~0U, 0);
    // The tool's handlers must not swallow a signal that comes before exec: what the tool handles
    // takes its default effect from here on, what the tool ignores stays ignored.
    for (size_t i = 0; i < handled.size(); ++i) {
      if (handled[i]) ::signal(kStopSignalNumbers[i], SIG_DFL);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    // execvp's rule: a folder where it is missing or not reachable is skipped, and a file found but
    // not permitted is reported when no later folder has one that runs.
    bool denied = false;
    error = ENOENT;
    for (char* path : paths) {
      ::execve(path, argv, environ);
      error = errno;
      if (error == EACCES) {
        denied = true;
      } else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV &&
                 error != ETIMEDOUT) {
        break;
      }
    }
    if (denied &&
        (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT)) {
      error = EACCES;
    }
  }
  [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::string signalDescription(int signal) {
  const char* description = ::sigdescr_np(signal);
  std::string text = "signal " + std::to_string(signal);
  return description != nullptr ? text + " (" + description + ")" : text;
}

TerminalCommand::TerminalCommand(const std::vector<std::string>& command) {
  if (command.empty()) throw CommandNotStarted(EINVAL, CommandStartProblem::other);
  const std::vector<std::string> tried = candidates(command.front());
  std::vector<char*> paths;
  for (const std::string& path : tried) paths.push_back(const_cast<char*>(path.c_str()));
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) throw CommandNotStarted(errno, CommandStartProblem::other);

  // Blocked from before the handlers are in place until the command's number is known, so a signal that
  // arrives meanwhile waits and is then passed on.
  sigset_t stops, previousMask;
  sigemptyset(&stops);
  for (int signal : kStopSignalNumbers) sigaddset(&stops, signal);
  ::sigprocmask(SIG_BLOCK, &stops, &previousMask);
  stopSignal = 0;
  std::array<bool, 4> handled{};
  for (size_t i = 0; i < kStopSignalNumbers.size(); ++i) {
    const int signal = kStopSignalNumbers[i];
    sigaction(signal, nullptr, &previous_[i]);
    // A signal ignored when the tool started (a script's background job, nohup) stays ignored in both.
    if (wasIgnored(previous_[i])) continue;
    handled[i] = true;
    struct sigaction handler{};
    // The interrupt keys reach the command from the terminal itself; the others only through us.
    handler.sa_handler = signal == SIGINT || signal == SIGQUIT ? noteStop : passOnStop;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
  }

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) becomeCommand(parent, ends[1], previousMask, handled, argv.data(), paths);
  const int forkError = errno;
  ::close(ends[1]);
  int error = 0;
  if (pid < 0) {
    error = forkError;
  } else {
    ssize_t got = 0;
    do {
      got = ::read(ends[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof error)) error = 0;
  }
  ::close(ends[0]);

  if (error != 0) {
    if (pid > 0) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    for (size_t i = 0; i < kStopSignalNumbers.size(); ++i)
      sigaction(kStopSignalNumbers[i], &previous_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    throw explain(command.front(), tried, error);
  }
  pid_ = pid;
  runningCommand.store(pid);
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

TerminalCommand::~TerminalCommand() {
  runningCommand.store(0);
  for (size_t i = 0; i < kStopSignalNumbers.size(); ++i)
    sigaction(kStopSignalNumbers[i], &previous_[i], nullptr);
}

CommandEnding TerminalCommand::wait() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  runningCommand.store(0);
  CommandEnding ending;
  if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
    ending.status = 128 + WTERMSIG(status);
  } else {
    ending.status = WEXITSTATUS(status);
  }
  if (stopSignal != 0) ending.toldToStop = static_cast<int>(stopSignal);
  return ending;
}

}  // namespace solvane::platform
