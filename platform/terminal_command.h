// A command the user typed after `solvane run`, run the way a shell runs a foreground job: found on the
// search path, in the tool's own process group (so the terminal's Ctrl+C reaches it), with the
// terminal's standard input, output and error and no other descriptor of this process.
//
// While it runs this process survives the signals that are meant to end the job: SIGINT and SIGQUIT
// (the terminal sends them to the command too) are noted, SIGTERM and SIGHUP are noted and passed on
// to the command, so the tool lives on to report how the command ended. A signal that was ignored when
// the command started stays ignored, in both. The command dies with this process: the kernel kills it
// when this process ends first, even by SIGKILL, as systemd-inhibit's child goes with it.
#ifndef SOLVANE_PLATFORM_TERMINAL_COMMAND_H_
#define SOLVANE_PLATFORM_TERMINAL_COMMAND_H_

#include <signal.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace solvane::platform {

// Why a command did not start, as far as the file system tells.
enum class CommandStartProblem {
  notFound,             // a bare name that is on no folder of the search path
  noSuchFile,           // a path to nothing
  folder,               // a folder, not a file
  notRegularFile,       // a device, a pipe or a socket
  notExecutable,        // a file without permission to run it
  notProgram,           // neither a program the system knows nor a script with "#!"
  interpreterNotFound,  // a script whose "#!" names a missing program (or a program without its loader)
  other,                // the system's code says it
};

class CommandNotStarted : public std::system_error {
 public:
  CommandNotStarted(int error, CommandStartProblem problem, std::string interpreter = {})
      : std::system_error(error, std::generic_category()),
        problem_(problem),
        interpreter_(std::move(interpreter)) {}
  CommandStartProblem problem() const { return problem_; }
  // The program a script's "#!" line names, for interpreterNotFound; empty when it is not a script.
  const std::string& interpreter() const { return interpreter_; }

 private:
  CommandStartProblem problem_;
  std::string interpreter_;
};

// How a command ended.
struct CommandEnding {
  int status = 0;                 // the exit status, or 128 + the signal's number, as a shell says
  std::optional<int> signal;      // the signal that ended it
  std::optional<int> toldToStop;  // SIGINT, SIGQUIT, SIGTERM or SIGHUP that reached this process
};

// "signal 2 (Interrupt)": the number and the C library's English description.
std::string signalDescription(int signal);

class TerminalCommand {
 public:
  // Starts command[0] with the whole vector as its argv and this process's environment. Throws
  // CommandNotStarted with the system's code when it cannot be started; this process's signal handling
  // is then as before.
  explicit TerminalCommand(const std::vector<std::string>& command);
  // Restores the four signals' handling; a command not waited for runs on until this process ends.
  ~TerminalCommand();
  TerminalCommand(const TerminalCommand&) = delete;
  TerminalCommand& operator=(const TerminalCommand&) = delete;

  int32_t pid() const { return pid_; }

  // Waits for the command to end and reaps it. Call once.
  CommandEnding wait();

 private:
  int32_t pid_ = -1;
  // SIGINT, SIGQUIT, SIGTERM and SIGHUP as they were handled before.
  std::array<struct sigaction, 4> previous_{};
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_TERMINAL_COMMAND_H_
