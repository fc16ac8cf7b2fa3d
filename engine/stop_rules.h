// Decides whether a running keep-awake session must end now, and why. The engine calls check once
// per tick on a copy of its session; everything known about the machine comes through the injected
// Observations, so the rules run against fixed answers in tests.
//
// A check also keeps the session's quiet clocks and download flag up to date; the engine keeps the
// changed copy only when no rule fired.
#ifndef SOLVANE_ENGINE_STOP_RULES_H_
#define SOLVANE_ENGINE_STOP_RULES_H_

#include <chrono>
#include <optional>

#include "core/date.h"
#include "engine/keep_awake.h"

namespace solvane::StopRules {

// How long downloads must have been seen quiet before the downloads condition fires.
inline constexpr std::chrono::seconds downloadsQuietWindow{60};
// How long AI agents must have been seen idle before the agents condition fires.
inline constexpr std::chrono::seconds agentsQuietWindow{180};

// The first rule that fires, in the order battery floor, time, application, process, agents,
// downloads. Each observation is made at most once, only when the request needs it and no earlier
// rule fired; a firing rule leaves the quiet clocks as they were.
std::optional<StopReason> check(AwakeSession& session, Date now, const Observations& env);

}  // namespace solvane::StopRules

#endif  // SOLVANE_ENGINE_STOP_RULES_H_
