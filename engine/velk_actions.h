// The keep-awake engine's agent actions: the six actions that AI agents call through the MCP server
// and the tool's command line (and that the desktop actions run), the server instructions that
// introduce them, the status answers the tool gives without the app, and the argument checks.
//
// The argument checks turn the raw arguments of "keep_awake" and "schedule_power" into engine values;
// the action and the engine inside the app both run them on the same arguments, so an agent hears of
// a bad argument at once. The four actions that change something are checked and then forwarded with
// the agent's raw arguments through a VelkClient; awake status and battery status are answered
// locally. All texts are English only and meant for agents.
#ifndef SOLVANE_ENGINE_VELK_ACTIONS_H_
#define SOLVANE_ENGINE_VELK_ACTIONS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/agent_action.h"
#include "core/date.h"
#include "engine/assertion_reader.h"
#include "engine/keep_awake.h"
#include "engine/mailbox.h"
#include "engine/velk_client.h"
#include "platform/power_sources.h"

namespace solvane::VelkActions {

// The longest text an action takes; the tool's own run command checks its reason against it too.
inline constexpr std::size_t maxTextCharacters = maxActionTextCharacters;

// The request that "keep_awake" asks for. Arguments are read in a fixed order and the first bad one
// throws ActionError; so does a text longer than maxTextCharacters. Asks for the running applications when
// "while_app" is given.
KeepAwakeRequest request(const Arguments& arguments, Date now);

// The action and time that "schedule_power" asks for; throws ActionError, also for a text longer
// than maxTextCharacters. A time in the past is not refused here.
std::pair<PowerAction, Date> scheduleArgs(const Arguments& arguments, Date now);

// The server instructions, one paragraph.
const std::string& instructions();
// The six actions in listing order; the forwarding ones send through `client`, battery status reads
// `sources`, which must outlive the actions. An error a library throws inside an action reaches the agent as
// an ActionError in the engine's words: "Solvane could not run <action>: <reason>."
std::vector<AgentAction> all(const VelkClient& client,
                             const platform::PowerSources& sources = platform::defaultPowerSources());
// The actions bound to a client on the default mailbox with a 10-second time-out; built anew each call.
ActionRegistry registry();

// What keeps the machine awake, from the mailbox's state file and the current power assertions.
// A missing or broken state file still gives a text and data; a mailbox or state file that is not
// this user's alone throws MailboxRefused.
ActionResult status(const Mailbox& mailbox, Date now);
// The same over a given list of assertions.
ActionResult status(const Mailbox& mailbox, Date now, const std::vector<PowerAssertionInfo>& assertions);
// One battery reading's summary with its data.
ActionResult batteryStatus(const platform::PowerSources& sources = platform::defaultPowerSources());

}  // namespace solvane::VelkActions

#endif  // SOLVANE_ENGINE_VELK_ACTIONS_H_
