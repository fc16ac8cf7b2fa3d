// VelkActions: the engine as agent actions. The six actions that AI agents call through the MCP
// server and the tool's command line (and that the desktop actions run), the server instructions
// that introduce them, the status answers the tool gives without the app, and the argument checks
// that both the actions and the app's engine apply to keep-awake and schedule requests.
//
// The four actions that change something are checked here and forwarded with the agent's raw
// arguments through a VelkClient; the app's engine checks them again and acts. Awake status and
// battery status are answered locally. All texts are English: agents read them.
#ifndef SOLVANE_ENGINE_VELK_ACTIONS_H_
#define SOLVANE_ENGINE_VELK_ACTIONS_H_

#include <optional>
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

namespace solvane {

struct VelkActions {
  // The keep_awake arguments as a request; throws ActionError with a message for agents.
  static KeepAwakeRequest request(const Arguments& args, Date now);
  // The schedule_power arguments as an action and a time; throws ActionError.
  static std::pair<PowerAction, Date> scheduleArgs(const Arguments& args, Date now);

  // The server instructions, one paragraph.
  static const std::string& instructions();
  // The six actions in listing order; the forwarding ones send through `client`.
  static std::vector<AgentAction> all(const VelkClient& client);
  // The actions bound to a client on the default mailbox with a 10-second time-out.
  static ActionRegistry registry();

  // What keeps the machine awake, from the mailbox's state file and the current power assertions.
  // Never throws: a missing state file still gives a text and data.
  static ActionResult status(const Mailbox& mailbox, Date now);
  // The same over a given list of assertions.
  static ActionResult status(const Mailbox& mailbox, Date now, const std::vector<PowerAssertionInfo>& assertions);
  // One battery reading's summary with its data.
  static ActionResult batteryStatus(const platform::PowerSources& sources = platform::defaultPowerSources());
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_VELK_ACTIONS_H_
