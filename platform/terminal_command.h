// A command the user typed after `solvane run`, run the way a shell runs a foreground job: found on the
// search path, in the tool's own process group (so the terminal's Ctrl+C reaches it), with the
// terminal's standard input, output and error and no other descriptor of this process. While it runs
// this process ignores SIGINT and SIGQUIT, so an interrupt ends the command and the tool lives on to
// report how it ended; the command itself gets the handling those signals had before.
#ifndef SOLVANE_PLATFORM_TERMINAL_COMMAND_H_
#define SOLVANE_PLATFORM_TERMINAL_COMMAND_H_

#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

namespace solvane::platform {

class TerminalCommand {
 public:
  // Starts command[0] with the whole vector as its argv and this process's environment. Throws
  // std::system_error with the system's code when it cannot be started (ENOENT: not found; EACCES:
  // not executable); this process's signal handling is then as before.
  explicit TerminalCommand(const std::vector<std::string>& command);
  // Restores SIGINT and SIGQUIT; a command not waited for runs on.
  ~TerminalCommand();
  TerminalCommand(const TerminalCommand&) = delete;
  TerminalCommand& operator=(const TerminalCommand&) = delete;

  int32_t pid() const { return pid_; }

  // Waits for the command to end and reaps it: its exit status, or 128 + the number of the signal
  // that ended it, as a shell reports it. Call once.
  int wait();

 private:
  int32_t pid_ = -1;
  struct sigaction previousInterrupt_{};
  struct sigaction previousQuit_{};
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_TERMINAL_COMMAND_H_
