// The six real agent actions for the fuzzers: their names and schemas as agents see them, with a run
// that does only the real argument checks of "keep_awake" and "schedule_power" (nothing is sent to an
// app). Whatever the checks accept must hold together and pass through a mailbox file as it was, to
// the second; a fault aborts the fuzzer with what went wrong.
#ifndef SOLVANE_FUZZ_FUZZ_ACTIONS_H_
#define SOLVANE_FUZZ_FUZZ_ACTIONS_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "core/agent_action.h"
#include "engine/mailbox_coder.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"

namespace solvane::fuzzing {

[[noreturn]] inline void fault(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(std::min<size_t>(detail.size(), 2000)),
               detail.data());
  std::abort();
}

// What a date reads back as from a mailbox file.
inline Date wholeSeconds(Date date) { return std::chrono::floor<std::chrono::seconds>(date); }

inline void checkRequest(const KeepAwakeRequest& request) {
  if (request.then != PowerAction::none && request.isIndefinite()) {
    fault("an after-action without a condition");
  }
  if (request.whilePID && *request.whilePID < 1) fault("a process ID below 1");
  if (request.minBattery && (*request.minBattery < 0 || *request.minBattery > 95)) {
    fault("a battery floor outside 0-95");
  }
  KeepAwakeRequest expected = request;
  if (expected.until) expected.until = wholeSeconds(*expected.until);
  const std::string text = mailbox_coder::encode(request);
  auto back = mailbox_coder::decode<KeepAwakeRequest>(text);
  if (!back || !(*back == expected)) fault("the request does not read back from its mailbox text", text);
}

inline void checkSchedule(PowerAction action, Date at) {
  if (action == PowerAction::none) fault("a schedule without an action");
  const std::string text = mailbox_coder::encode(PowerSchedule{action, at});
  auto back = mailbox_coder::decode<PowerSchedule>(text);
  if (!back || !(*back == PowerSchedule{action, wholeSeconds(at)})) {
    fault("the schedule does not read back from its mailbox text", text);
  }
}

// Matching "while_app" reads the machine's running applications, which is slow and would make a run
// depend on the machine, so it is left out of the checks.
inline Arguments withoutMachineLookups(const Arguments& arguments) {
  JSONValue::Object members = arguments.raw();
  members.erase("while_app");
  return Arguments(std::move(members));
}

// The moment every target runs its actions at.
inline Date fixedNow() { return parseISODate("2025-06-18T21:00:00Z").value(); }

// The registry of the tool with `now` fixed; the four actions that read or change the machine's state
// answer without doing anything.
inline ActionRegistry checkingRegistry(Date now) {
  std::vector<AgentAction> actions =
      VelkActions::all(VelkClient(Mailbox{"/nonexistent"}, std::chrono::milliseconds(0)));
  for (AgentAction& action : actions) {
    if (action.name == VelkActionName::keepAwake) {
      action.run = [now](const Arguments& arguments) {
        checkRequest(VelkActions::request(withoutMachineLookups(arguments), now));
        return ActionResult("checked");
      };
    } else if (action.name == VelkActionName::schedulePower) {
      action.run = [now](const Arguments& arguments) {
        auto [powerAction, at] = VelkActions::scheduleArgs(arguments, now);
        checkSchedule(powerAction, at);
        return ActionResult("checked");
      };
    } else {
      action.run = [](const Arguments&) { return ActionResult("not run"); };
    }
  }
  return ActionRegistry(std::move(actions));
}

}  // namespace solvane::fuzzing

#endif  // SOLVANE_FUZZ_FUZZ_ACTIONS_H_
