/*
 * Turns the hook events of AI clients into leases and ends those leases again. parseClientEvent
 * reads a client's JSON, commandArguments and fromCommandArguments carry the event through the
 * mailbox, and record applies the effect of its name to the lease with the same client and session
 * id. A release only sets a deadline: the lease stays live until expire removes it, so expire has
 * to be called regularly. AgentLeases has no lock, so its callers must not use one object from
 * several threads at once.
 */
#include "engine/agent_leases.h"

#include <algorithm>
#include <utility>

#include "platform/user_folders.h"

namespace solvane {

namespace {

// Texts from a client are kept to a sensible length: they reach the state file and the menu.
constexpr std::size_t kTextLimit = 500;

std::string cut(std::string text) {
  if (text.size() <= kTextLimit) return text;
  // text[end] is the first byte to go. With a three-byte character in bytes 499 to 501, byte 500
  // is a continuation byte, so end steps back to 499 and the whole character is dropped.
  std::size_t end = kTextLimit;
  // Not inside a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A missing key and a value that is not a string both give an empty text, so callers need to test
// only for empty.
std::string member(const JSONValue::Object& object, std::string_view key) {
  auto found = object.find(std::string(key));
  if (found == object.end()) return {};
  const std::string* text = found->second.asString();
  return text ? cut(*text) : std::string();
}

// The folder as a person reads it: below the home folder from "~".
std::string shownFolder(const std::string& folder) {
  // The comparison includes the slash, so with the home folder "/home/a" the folder "/home/ab" is
  // not shortened.
  const std::string home = platform::homeFolder();
  if (!home.empty() && (folder == home || folder.starts_with(home + "/")))
    return "~" + folder.substr(home.size());
  return folder;
}

}  // namespace

namespace AgentHooks {

// Names match exactly, including their case; a name in none of the lists gives none, which record
// ignores.
HookEffect effect(std::string_view event) {
  // Work: a prompt, a tool, a permission asked for (the agent waits on the user mid-turn), a subagent.
  for (std::string_view name : {"UserPromptSubmit", "PreToolUse", "PostToolUse", "PostToolUseFailure",
                                "PermissionRequest", "SubagentStart", "SubagentStop", "BeforeAgent",
                                "BeforeTool", "AfterTool", "BeforeModel", "AfterModel"}) {
    if (event == name) return HookEffect::take;
  }
  // A notification renews the lease but leaves a release under way in place, so it does not
  // prolong a finished turn.
  if (event == "Notification") return HookEffect::touch;
  for (std::string_view name : {"Stop", "AfterAgent", "SessionEnd", "agent-turn-complete"}) {
    if (event == name) return HookEffect::release;
  }
  return HookEffect::none;
}

const std::vector<Client>& clients() {
  static const std::vector<Client> list{
      {.id = "claude-code", .displayName = "Claude Code"},
      {.id = "codex", .displayName = "Codex CLI"},
      {.id = "gemini-cli", .displayName = "Gemini CLI"},
  };
  return list;
}

std::string displayName(std::string_view clientID) {
  for (const Client& client : clients()) {
    if (client.id == clientID) return std::string(client.displayName);
  }
  return clientID.empty() ? std::string("AI agent") : std::string(clientID);
}

std::optional<HookEvent> parseClientEvent(std::string_view clientID, std::string_view json) {
  JSONValue value;
  try {
    value = JSONValue::parse(json);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const JSONValue::Object* object = value.asObject();
  if (object == nullptr) return std::nullopt;
  HookEvent event{.client = cut(std::string(clientID))};
  event.event = member(*object, "hook_event_name");
  event.sessionID = member(*object, "session_id");
  // Without a hook_event_name the text is read in the notify form, and the session id is then
  // taken from thread-id alone.
  if (event.event.empty()) {
    // Codex's notify program: {"type": "agent-turn-complete", "thread-id": ..., "cwd": ...}.
    event.event = member(*object, "type");
    event.sessionID = member(*object, "thread-id");
  }
  if (event.event.empty()) return std::nullopt;
  event.project = member(*object, "cwd");
  return event;
}

JSONValue::Object commandArguments(const HookEvent& event) {
  JSONValue::Object arguments{{"client", event.client},
                              {"session_id", event.sessionID},
                              {"event", event.event},
                              {"cwd", event.project}};
  // An unknown pid or start time is left out, which fromCommandArguments reads back as unset.
  if (event.pid) arguments.insert_or_assign("pid", static_cast<long long>(*event.pid));
  if (event.pidStartTime)
    arguments.insert_or_assign("pid_start", static_cast<long long>(*event.pidStartTime));
  return arguments;
}

std::optional<HookEvent> fromCommandArguments(const JSONValue::Object& arguments) {
  HookEvent event{.client = member(arguments, "client"),
                  .sessionID = member(arguments, "session_id"),
                  .event = member(arguments, "event"),
                  .project = member(arguments, "cwd")};
  if (event.event.empty()) return std::nullopt;
  if (auto pid = arguments.find("pid"); pid != arguments.end()) {
    std::optional<int64_t> number = pid->second.intValue();
    // A number outside the range of a pid is ignored instead of narrowed, which could name another
    // process; the event itself still counts.
    if (number && *number >= 1 && *number <= INT32_MAX) event.pid = static_cast<int32_t>(*number);
  }
  // A start time only serves to tell apart processes that had the same pid, so it is dropped when
  // there is no usable pid.
  if (auto start = arguments.find("pid_start"); start != arguments.end() && event.pid) {
    event.pidStartTime = start->second.intValue();
  }
  // A client that sent no session id: its agent process stands in.
  if (event.sessionID.empty()) {
    // With neither a session id nor a pid, nothing would tell this agent's lease from another's.
    if (!event.pid) return std::nullopt;
    event.sessionID = "pid " + std::to_string(*event.pid);
  }
  return event;
}

}  // namespace AgentHooks

bool AgentLeases::record(const HookEvent& event, Date now) {
  const HookEffect effect = AgentHooks::effect(event.event);
  if (effect == HookEffect::none) return false;
  auto lease = std::find_if(leases_.begin(), leases_.end(), [&](const AgentLease& held) {
    return held.client == event.client && held.sessionID == event.sessionID;
  });
  if (lease == leases_.end()) {
    // Only work begins a lease; a late end of turn or a notification for a lease already gone does
    // not bring it back.
    if (effect != HookEffect::take) return false;
    if (leases_.size() >= maxLeases) {
      leases_.erase(std::min_element(
          leases_.begin(), leases_.end(),
          [](const AgentLease& a, const AgentLease& b) { return a.lastEvent < b.lastEvent; }));
    }
    leases_.push_back({.client = event.client,
                       .sessionID = event.sessionID,
                       .project = event.project,
                       .pid = event.pid,
                       .pidStartTime = event.pidStartTime,
                       .since = now,
                       .lastEvent = now});
    return true;
  }
  const AgentLease before = *lease;
  lease->lastEvent = now;
  if (!event.project.empty()) lease->project = event.project;
  // Both are replaced together, even by an unset start time; otherwise expire could compare the
  // new pid with the old process's start and end a live lease.
  if (event.pid) {
    lease->pid = event.pid;
    lease->pidStartTime = event.pidStartTime;
  }
  // A Stop at 12:00 sets the release to 12:03, and a SessionEnd at 12:01 leaves it there. A prompt
  // at 12:02 clears it, and the next end of turn counts three minutes anew.
  if (effect == HookEffect::take) {
    lease->releaseAt.reset();
  } else if (effect == HookEffect::release) {
    // A later end of turn does not put the release off: the wind-down counts from the first.
    if (!lease->releaseAt) lease->releaseAt = now + windDown;
  }
  // Only the time of the latest event changed: nothing to show or to write at once.
  AgentLease compared = before;
  // With the event times made equal, the comparison shows whether the project, process or release
  // time changed; a repeated tool event gives false.
  compared.lastEvent = now;
  return compared != *lease;
}

bool AgentLeases::expire(Date now, const Observations& env) {
  const std::size_t before = leases_.size();
  std::erase_if(leases_, [&](const AgentLease& lease) {
    if (lease.releaseAt && now >= *lease.releaseAt) return true;
    // This holds even while the process is alive: an agent left open but silent for 60 minutes
    // loses its lease.
    if (now - lease.lastEvent >= silenceLimit) return true;
    // Without a pid, only the two time limits above can end the lease.
    if (!lease.pid) return false;
    if (env.isProcessAlive && !env.isProcessAlive(*lease.pid)) return true;
    // Its number now names a process that started later: the agent is gone.
    if (lease.pidStartTime && env.processStartTime) {
      const std::optional<int64_t> started = env.processStartTime(*lease.pid);
      // A start time that cannot be read proves nothing, so the lease stays.
      if (started && *started != *lease.pidStartTime) return true;
    }
    return false;
  });
  return leases_.size() != before;
}

std::string AgentLeases::names(const std::vector<AgentLease>& leases, std::string_view inWord,
                               std::string_view andWord) {
  std::vector<std::string> parts;
  for (const AgentLease& lease : leases) {
    std::string part = AgentHooks::displayName(lease.client);
    if (!lease.project.empty()) part += std::string(inWord) + shownFolder(lease.project);
    // The same agent in the same folder twice is named once.
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(std::move(part));
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Doubles are already gone, so the last part is known here: three parts read "A, B and C", two
    // read "A and B".
    if (i > 0) text += i + 1 == parts.size() ? std::string(andWord) : std::string(", ");
    text += parts[i];
  }
  return text;
}

}  // namespace solvane
