// Runs the real solvane executable for the tool's tests: once with a whole input and its outputs
// collected, or as a live MCP session driven line by line through pipes. Every run gets an
// environment of its own (a temporary home, mailbox and XDG folders, no reachable D-Bus), so the
// tests never touch the machine's buses or the user's files.
#ifndef SOLVANE_TOOL_TESTS_TOOL_PROCESS_H_
#define SOLVANE_TOOL_TESTS_TOOL_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

// The variables a tool run sees: nothing from the test's own environment except the search path and
// the sanitizer options.
std::map<std::string, std::string> toolEnvironment(const std::string& root);
// The environment as posix_spawn takes it, "NAME=value" each.
std::vector<std::string> environmentLines(const std::map<std::string, std::string>& environment);

struct ToolRun {
  bool exited = false;  // false when a signal ended it
  int status = -1;      // exit status, or the signal number
  std::string out;
  std::string err;
};

// Runs program with arguments (without the program name), input on standard input, and waits.
ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, std::string_view input = {});

// A program started in a process group of its own, as a shell starts a job, with input and outputs in
// files; finish() waits for it. The group lets a test send what the terminal's Ctrl+C sends.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, std::string_view input = {});
  // Kills the group when the test did not finish it.
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  ToolRun finish();

 private:
  ScratchFolder streams_;
  pid_t pid_ = -1;
};

// A running program with pipes to its standard input and output; standard error goes to a file.
class LiveProcess {
 public:
  LiveProcess(const std::string& program, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment, const std::string& errorFile);
  ~LiveProcess();
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;

  // Writes all bytes; false when the program has closed its input.
  bool write(std::string_view bytes);
  // The next line of output without its line feed; none at the end of output. Gives up (none) after
  // a minute so a hung program fails the test instead of stalling it.
  std::optional<std::string> readLine();
  void closeInput();
  void closeOutput();
  // Waits for the end; stderr is the error file's content.
  ToolRun wait();

 private:
  pid_t pid_ = -1;
  platform::FileDescriptor input_;
  platform::FileDescriptor output_;
  std::string errorFile_;
  std::string pending_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_TOOL_TESTS_TOOL_PROCESS_H_
