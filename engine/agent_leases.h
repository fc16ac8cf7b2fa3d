// Leases of AI agents that report their work through their client's hooks (Claude Code, Codex CLI,
// Gemini CLI call `solvane hook` at their lifecycle events). Each agent session holds one lease, keyed
// by the client and its session id: a prompt or tool event takes or renews it, the end of a turn or
// session releases it after a wind-down (so the gap between two turns does not let the machine sleep),
// and it also ends when the agent's process is gone or nothing was heard from it for a long time (a
// crash that sent nothing). The engine keeps the leases, the lease rule (engine/agent_lease_rule.h)
// keeps the computer awake while any lives, and `while_agents` sessions take a live lease as proof of
// work. Everything takes `now`, so tests replay recorded events through time.
#ifndef SOLVANE_ENGINE_AGENT_LEASES_H_
#define SOLVANE_ENGINE_AGENT_LEASES_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/json_value.h"
#include "engine/keep_awake.h"

namespace solvane {

// What an event does to its agent's lease.
enum class HookEffect {
  take,     // the agent works: take the lease, or renew it and cancel a release under way
  touch,    // the agent is still there (a notification): renew a lease it holds, take none
  release,  // a turn or the session ended: release the lease after the wind-down
  none,     // nothing to do with work (the session starting, compaction)
};

// One hook event as `solvane hook` hands it to the app.
struct HookEvent {
  std::string client;     // the client's id: "claude-code", "codex", "gemini-cli"
  std::string sessionID;  // the client's session id; the agent's process when it sent none
  std::string event;      // the client's own name of the event, e.g. "UserPromptSubmit"
  std::string project;    // the event's working folder
  // The agent's process and its start time (clock ticks after boot), found by `solvane hook` up its
  // chain of parents.
  std::optional<int32_t> pid;
  std::optional<int64_t> pidStartTime;

  friend bool operator==(const HookEvent&, const HookEvent&) = default;
};

namespace AgentHooks {

// The events of each client that `solvane hook` is called for, and what each does. The names are the
// clients' own: Claude Code's hooks reference (code.claude.com/docs/en/hooks), Codex's "Hooks"
// (developers.openai.com/codex/hooks; its older `notify` program gets "agent-turn-complete"), and
// Gemini CLI's "Hooks reference" (geminicli.com/docs/hooks/reference).
HookEffect effect(std::string_view event);

// The clients whose hooks we write (core/ai_connect.h writes their entries), by id and name.
struct Client {
  std::string_view id;
  std::string_view displayName;
};
const std::vector<Client>& clients();
// The display name of a client id; the id itself for one we do not know.
std::string displayName(std::string_view clientID);

// The event a client wrote on standard input (or, for Codex's `notify`, as its last argument): its
// "hook_event_name" (Codex's notify: "type"), "session_id" (notify: "thread-id") and "cwd". None when
// the text is not a JSON object or names no event.
std::optional<HookEvent> parseClientEvent(std::string_view clientID, std::string_view json);

// The mailbox command's arguments, and back; none for arguments that are not a hook event.
JSONValue::Object commandArguments(const HookEvent& event);
std::optional<HookEvent> fromCommandArguments(const JSONValue::Object& arguments);

}  // namespace AgentHooks

class AgentLeases {
 public:
  // Between a turn's end and the lease's end: the time a person takes to read the answer and reply.
  static constexpr std::chrono::minutes windDown{3};
  // A lease with no event for this long ends (an agent that crashed without a word, on a process we
  // could not find). A model's reply or a long tool run stays well within it.
  static constexpr std::chrono::minutes silenceLimit{60};
  // Leases kept at most; beyond it the one heard from longest ago goes.
  static constexpr std::size_t maxLeases = 64;

  AgentLeases() = default;
  explicit AgentLeases(std::vector<AgentLease> leases) : leases_(std::move(leases)) {}

  // Applies one event; true when a lease began, ended or changed beyond the time of its latest event.
  bool record(const HookEvent& event, Date now);
  // Ends the leases whose release time came, that were silent too long, or whose process is gone or
  // was followed by another with its pid; true when one ended.
  bool expire(Date now, const Observations& env);

  const std::vector<AgentLease>& live() const { return leases_; }
  bool any() const { return !leases_.empty(); }

  // "Claude Code in ~/src/solvane and Codex CLI in ~/work/api": the agents and their projects, for the
  // status line, the menu and the why window; `inWord` and `andWord` are the joining words of the user's
  // language.
  static std::string names(const std::vector<AgentLease>& leases, std::string_view inWord = " in ",
                           std::string_view andWord = " and ");

 private:
  std::vector<AgentLease> leases_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_AGENT_LEASES_H_
