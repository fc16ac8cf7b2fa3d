// `solvane hook [CLIENT] [EVENT-JSON]`: what an AI client's hooks run at its lifecycle events (Claude
// Code, Codex CLI and Gemini CLI; the AI tab writes the entries). The client writes the event as JSON
// on standard input (Codex's older `notify` program gives it as the last argument); the tool finds
// the agent's process up its own chain of parents and drops the event into the app's inbox as the
// mailbox command "agent_hook", which the app answers with no reply: it never waits for the app.
// An event that takes a lease starts the app in the background when none runs; any other event then
// has nothing to end and is dropped with one line in the log.
//
// It answers in milliseconds, prints nothing (every client reads a hook's standard output as an
// instruction or as context for the model) and exits 0 whatever happens: a failing hook would show
// in the agent's session or block its turn.
#ifndef SOLVANE_TOOL_AGENT_HOOK_H_
#define SOLVANE_TOOL_AGENT_HOOK_H_

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/date.h"
#include "engine/agent_leases.h"
#include "engine/mailbox.h"
#include "platform/app_control.h"

namespace solvane::AgentHook {

// How long the event may take to arrive on standard input, and how large it may be: the client has
// written it before the hook starts, so this only bounds a client that never closes the pipe.
inline constexpr std::chrono::milliseconds kInputWait{300};
inline constexpr std::size_t kInputLimit = 1 << 20;

struct AgentProcess {
  int32_t pid = 0;
  std::optional<int64_t> startTime;
};

struct Services {
  Mailbox mailbox;
  platform::AppControl* app = nullptr;
  // The event the client wrote on standard input.
  std::function<std::string()> input;
  // The agent that ran this hook; none when it cannot be found.
  std::function<std::optional<AgentProcess>()> agent;
  std::function<void(const std::string&)> log;
  std::function<Date()> clock = currentDate;
  // Where this program lies, for starting the app from its bundle; none: the running executable.
  std::optional<std::string> toolPath;
};

// The default mailbox and app, standard input, this process's parents and the app's log.
Services defaultServices();

// The usage lines of `hook`, in the form of the actions' own.
void printUsage(std::ostream& out);

// The arguments after "hook". Always returns 0.
int run(const std::vector<std::string>& arguments, const Services& services);

// The agent among this process's parents: the first that AgentDetect knows, else the first that is no
// shell (the client ran `sh -c <command>`).
std::optional<AgentProcess> findAgent(int32_t self, const std::string& procRoot = "/proc");

}  // namespace solvane::AgentHook

#endif  // SOLVANE_TOOL_AGENT_HOOK_H_
