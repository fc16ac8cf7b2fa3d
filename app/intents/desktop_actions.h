// The app's shortcuts as freedesktop desktop actions: how an ActivateAction call (a desktop action name
// and a dictionary of the intent's parameters) becomes an intent, how a launcher without D-Bus
// activation names the action on the app's command line, and the texts of the desktop entry's actions
// and of the D-Bus service file that the install step writes. The app's bus service and the desktop
// entry generator call these; nothing here touches the bus or the screen.
#ifndef SOLVANE_APP_INTENTS_DESKTOP_ACTIONS_H_
#define SOLVANE_APP_INTENTS_DESKTOP_ACTIONS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/intents/app_intents.h"
#include "platform/application_service.h"

namespace solvane::DesktopActions {

// The intent of a desktop action ("keep-awake", "stop-keep-awake", "schedule-power", "awake-status")
// with the given parameters in place of the defaults. The keys are the intent's field names (minutes,
// downloads, agents, then; action, when). Throws ActionError naming the problem for an unknown action
// or key, or a value of the wrong type: a value is never guessed from another type.
AnyIntent intent(std::string_view action, const platform::BusDictionary& parameters);

// The action a launcher without D-Bus activation asks for: "--action=<name>" among the arguments.
std::optional<std::string> fromArguments(const std::vector<std::string>& arguments);

// The [Desktop Entry] keys that make the entry D-Bus activatable and list the actions, then one
// [Desktop Action] group per shortcut with its short title, its symbol's icon (when `iconName` knows
// one) and an Exec line that starts `exec` with the action. `exec` is already quoted for an Exec key.
std::string desktopEntryActions(
    std::string_view exec,
    const std::function<std::optional<std::string>(std::string_view symbol)>& iconName);

// The session bus's service file, which starts `exec` when the app's bus name is called for.
std::string dbusService(std::string_view exec);

}  // namespace solvane::DesktopActions

#endif  // SOLVANE_APP_INTENTS_DESKTOP_ACTIONS_H_
