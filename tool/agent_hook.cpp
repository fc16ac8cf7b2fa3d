/*
 * Turns one hook call of an AI client into at most one mailbox command for the app. run() takes
 * the event from the arguments or the input, has it parsed, and asks for its effect before it
 * spends time on finding the agent or the app. findAgent() walks up the chain of parents to name
 * the process the event belongs to. The command is sent before the app is started, and an
 * exception ends as a log line, not as a failing exit status.
 */
#include "tool/agent_hook.h"

#include <unistd.h>

#include <array>
#include <exception>
#include <string_view>

#include "core/pallis_log.h"
#include "engine/agent_activity.h"
#include "engine/process_table.h"
#include "engine/velk_info.h"
#include "platform/process_ancestry.h"
#include "platform/uuid.h"
#include "platform/waiting_input.h"

namespace solvane::AgentHook {

namespace {

// How far up the parents an agent is looked for: the hook's shell, a wrapper or two, the agent.
constexpr std::size_t kAncestryLimit = 8;

// Names are compared whole, so "bash" matches and "-bash" does not. "env" is in the list because
// it too only starts another program.
bool isShell(std::string_view name) {
  static constexpr std::array<std::string_view, 7> shells{"sh", "bash", "dash", "zsh", "fish", "ksh", "env"};
  for (std::string_view shell : shells) {
    if (name == shell) return true;
  }
  return false;
}

}  // namespace

std::optional<AgentProcess> findAgent(int32_t self, const std::string& procRoot) {
  // One more than the limit, since the chain begins with self: with 8, nine entries are asked for
  // and up to eight parents examined.
  const std::vector<platform::AncestorProcess> chain =
      platform::processAncestry(self, kAncestryLimit + 1, procRoot);
  const platform::ProcessTableReader reader(procRoot, ::getuid());
  std::optional<AgentProcess> notShell;
  // The first is this process itself.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const platform::AncestorProcess& process = chain[i];
    ProcInfo info{.pid = process.pid, .ppid = process.ppid, .name = process.name};
    // An interpreter's name does not tell which script it runs, so only then are the arguments
    // read as well.
    if (ProcessTable::isInterpreter(process.name)) info.args = ProcessTable::argv(reader, process.pid);
    const AgentProcess found{.pid = process.pid, .startTime = static_cast<int64_t>(process.startTime)};
    if (AgentDetect::isAgent(info)) return found;
    // The nearest parent that is no shell is only the fallback. The walk goes on, because in the
    // chain hook, sh, wrapper, agent the known agent above the wrapper must win.
    if (!notShell && !isShell(process.name)) notShell = found;
  }
  return notShell;
}

Services defaultServices() {
  return {
      .mailbox = Mailbox{Mailbox::defaultBase()},
      .app = &platform::defaultAppControl(),
      .input = [] { return platform::readWaitingInput(STDIN_FILENO, kInputWait, kInputLimit); },
      .agent = [] { return findAgent(static_cast<int32_t>(::getpid())); },
      .log = [](const std::string& line) { PallisLog::write(line, VelkInfo::appID); },
  };
}

void printUsage(std::ostream& out) {
  out << "  hook [claude-code|codex|gemini-cli] *\n"
      << "      For an AI client's hooks: reads the hook event as JSON on standard input (Codex's notify: "
         "as the last argument) and keeps the computer awake while the agent works. Prints nothing and "
         "always exits 0.\n";
}

int run(const std::vector<std::string>& arguments, const Services& services) {
  try {
    std::string client;
    std::optional<std::string> json;
    for (const std::string& argument : arguments) {
      // The two arguments are told apart by the brace, not by position. The last event counts, and
      // of the other words the first is the client.
      if (argument.starts_with("{")) {
        json = argument;
      } else if (client.empty()) {
        client = argument;
      }
    }
    // Input is read only without an event argument, so a client that passes one does not cost the
    // wait for standard input.
    if (!json) json = services.input();
    const std::string who = AgentHooks::displayName(client);
    std::optional<HookEvent> event = AgentHooks::parseClientEvent(client, *json);
    if (!event) {
      services.log("Solvane ignored a hook of " + who + ": its input is no event it knows.");
      return 0;
    }
    const HookEffect effect = AgentHooks::effect(event->event);
    if (effect == HookEffect::none) return 0;
    if (std::optional<AgentProcess> agent = services.agent()) {
      event->pid = agent->pid;
      event->pidStartTime = agent->startTime;
    }
    const bool serving = services.app->isServing(services.mailbox.lockURL());
    if (!serving && effect != HookEffect::take) {
      services.log("Solvane dropped the " + event->event + " event of " + who + ": the app is not running.");
      return 0;
    }
    services.mailbox.send({.id = platform::newUUIDString(),
                           .name = std::string(VelkCommandName::agentHook),
                           .arguments = AgentHooks::commandArguments(*event),
                           .sent = services.clock()});
    // The app reads its inbox as it starts.
    if (!serving && !services.app->start({.toolPath = services.toolPath,
                                          .program = std::string(VelkInfo::appName),
                                          .desktopID = std::string(VelkInfo::appID)})) {
      services.log("Solvane could not start the app for the " + event->event + " event of " + who + ".");
    }
  } catch (const std::exception& failure) {
    services.log(std::string("Solvane dropped a hook event: ") + failure.what());
  } catch (...) {
    services.log("Solvane dropped a hook event.");
  }
  return 0;
}

}  // namespace solvane::AgentHook
