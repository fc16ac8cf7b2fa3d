#include "platform/terminal_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace solvane::platform {

namespace {

struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

bool wasIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

TerminalCommand::TerminalCommand(const std::vector<std::string>& command) {
  if (command.empty()) throw std::system_error(EINVAL, std::generic_category(), "no command");
  // Ignored before the start, so no interrupt can fall between the command's start and the ignoring.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previousInterrupt_);
  sigaction(SIGQUIT, &ignore, &previousQuit_);

  SpawnSettings settings;
  // Only the terminal's three: a lock or a watch of this process must not live on in the command.
  posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
  // What a shell does for a foreground job: the interrupt keys work in the command unless they were
  // already ignored when the tool started (a background job of a script).
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!wasIgnored(previousInterrupt_)) sigaddset(&defaults, SIGINT);
  if (!wasIgnored(previousQuit_)) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, command.front().c_str(), &settings.actions, &settings.attributes,
                           argv.data(), environ);
  if (error != 0) {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGQUIT, &previousQuit_, nullptr);
    throw std::system_error(error, std::generic_category(), command.front());
  }
  pid_ = pid;
}

TerminalCommand::~TerminalCommand() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGQUIT, &previousQuit_, nullptr);
}

int TerminalCommand::wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace solvane::platform
