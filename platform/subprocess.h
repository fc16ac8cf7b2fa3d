// Running other programs: the power executor's systemctl, the probes' helpers and the tool's launch
// of the app. A program is always named by its full path and given an argument vector; nothing goes
// through a shell, so no text a user or an agent typed is ever interpreted as a command line. A
// started program gets standard input, output and error and no other descriptor of this process.
#ifndef SOLVANE_PLATFORM_SUBPROCESS_H_
#define SOLVANE_PLATFORM_SUBPROCESS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

struct ProcessOutput {
  int status = 0;      // as runAndWait returns it
  std::string output;  // everything the program wrote to standard output
};

// Where `program` is found the way a shell looks it up in PATH (a name with a slash is taken as it
// stands), if it can be run there.
std::optional<std::string> programInPath(const std::string& program);

// Runs `program` with `arguments` (which follow argv[0], the program path itself), inheriting standard input,
// output and error and the environment, and waits for it to end. Returns its exit status, or the
// signal number when a signal ended it. Throws std::system_error carrying the system's error code
// when the program cannot be started (missing, not executable).
int runAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Like runAndWait, with standard output captured and standard input and error on /dev/null.
ProcessOutput runAndCapture(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` so that it outlives this process and is never its child: in a new session, with
// standard input, output and error on /dev/null and default handling of every signal. Returns whether the
// program could be executed.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);
// Like startDetached, with this process's environment changed by `changes`: each name set to its value, or
// removed where the value is empty.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& changes);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_SUBPROCESS_H_
