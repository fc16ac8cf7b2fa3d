// The keep-awake engine's agent actions. The argument checks below turn the raw arguments of
// "keep_awake" and "schedule_power" into engine values; the action and the engine inside the app both
// run them on the same arguments, so an agent hears of a bad argument at once. Their messages are
// English only and meant for agents.
#ifndef SOLVANE_ENGINE_VELK_ACTIONS_H_
#define SOLVANE_ENGINE_VELK_ACTIONS_H_

#include <string>
#include <utility>

#include "core/agent_action.h"
#include "core/date.h"
#include "engine/keep_awake.h"

namespace solvane::VelkActions {

// The request that "keep_awake" asks for. Arguments are read in a fixed order and the first bad one
// throws ActionError. Asks for the running applications when "while_app" is given.
KeepAwakeRequest request(const Arguments& arguments, Date now);

// The action and time that "schedule_power" asks for; throws ActionError. A time in the past is not
// refused here.
std::pair<PowerAction, Date> scheduleArgs(const Arguments& arguments, Date now);

}  // namespace solvane::VelkActions

#endif  // SOLVANE_ENGINE_VELK_ACTIONS_H_
