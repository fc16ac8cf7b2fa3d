// `solvane run [--then sleep|shutdown [--even-on-failure]] [--keep-display-on] [--reason TEXT] -- COMMAND
// [ARGS...]`: the tool's one command for people at a terminal rather than for agents. It starts the
// command in the foreground of the terminal, asks the app through the registry's "keep_awake" to keep
// the computer awake while the command's process runs (while_pid, so every rule of a session applies
// and the app is started when needed), and exits with the command's status. The session follows the
// command's process, and the command does not outlive the tool.
//
// The after-action is the tool's decision, made once the command has ended: the session starts
// without it, and the tool asks the app for it only when the command succeeded (or, with
// --even-on-failure, ended without being interrupted). A tool that is killed never asks.
//
// Not an agent action and not served over MCP: an agent that runs commands has keep_awake itself.
#ifndef SOLVANE_TOOL_AGENT_CLI_RUN_H_
#define SOLVANE_TOOL_AGENT_CLI_RUN_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <functional>
#include <optional>
#include <string_view>

#include "core/agent_action.h"
#include "core/json_value.h"
#include "engine/keep_awake.h"
#include "platform/terminal_command.h"

namespace solvane::AgentCLI {

// The exit statuses of run's own failures, as env, nice and timeout use them, apart from whatever
// the command itself returns.
inline constexpr int kRunRefused = 125;          // bad options: nothing was started
inline constexpr int kRunNotExecutable = 126;    // the command exists but cannot be run
inline constexpr int kRunCommandNotFound = 127;  // no such command on the search path

// The longest default reason, in characters, "…" included: a label that fits the tray's menu.
inline constexpr std::size_t kRunReasonCharacters = 80;

struct RunRequest {
  std::vector<std::string> command;  // never empty
  // The keep_awake arguments the options give: "keep_display_on", "reason" (each only when given);
  // while_pid is added once the command runs.
  JSONValue::Object keepAwake;
  // What comes after the command, and whether also after a failure.
  PowerAction then = PowerAction::none;
  bool evenOnFailure = false;
};

// What `run` needs from the running app beyond the registry's keep_awake.
struct RunServices {
  // The session the app runs now, as its summary; none when none runs or no app does.
  std::function<std::optional<std::string>()> runningSession;
  // Sends a mailbox command that is no agent action; throws ActionError with the app's refusal.
  std::function<void(std::string_view name, const JSONValue::Object& arguments)> tellApp;
};

// The app of the default mailbox.
RunServices defaultRunServices();

// Reads the tokens after "run": options up to "--", the command after it. Throws ActionError with a
// sentence for the user when an option is unknown or malformed or the command is missing.
RunRequest parseRun(const std::vector<std::string>& tokens);

// The command line as the session's reason: the words joined by blanks, those a shell would need
// quoted in single quotes, control characters as blanks, broken UTF-8 replaced, and cut after whole
// characters to at most kRunReasonCharacters, ending in "…" when cut.
std::string commandReason(const std::vector<std::string>& command);

// The keep_awake arguments for the command once it runs as process `pid`: the options, while_pid, and
// the command's reason unless one was given. Whatever parseRun accepted, keep_awake accepts here.
JSONValue::Object keepAwakeArguments(const RunRequest& request, int32_t pid);

// The sentence for a command that did not start: "cannot run ./file: it is not an executable program".
std::string startFailure(const std::string& program, const platform::CommandNotStarted& failure);

// Whether the after-action comes after a command that ended so: none when it does, else the line that
// says why not, "Not putting the computer to sleep: the command exited with status 3.". A command
// that was interrupted (Ctrl+C, or the tool told to stop) never gets it; one that failed gets it only
// with evenOnFailure.
std::optional<std::string> afterActionRefusal(PowerAction then, bool evenOnFailure,
                                              const platform::CommandEnding& ending);

// The whole `run`: returns the exit status. Its own messages go to err, one line each: an "error: "
// line for a refusal; the session the run replaced; a warning that the computer is not kept awake
// when keep_awake fails (the command runs on regardless); why the after-action does not come.
int runCommand(const std::vector<std::string>& tokens, const ActionRegistry& registry, std::ostream& err,
               const RunServices& services = defaultRunServices());

// run's lines in the usage, in the actions' style, when the registry has "keep_awake".
void printRunUsage(const ActionRegistry& registry, std::ostream& out);

}  // namespace solvane::AgentCLI

#endif  // SOLVANE_TOOL_AGENT_CLI_RUN_H_
