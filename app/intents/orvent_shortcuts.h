// OrventShortcuts: the app's four ready-made shortcuts, one per intent with its default parameters, each
// with a spoken phrase, a short title and a symbol. On Linux they are the desktop entry's actions (a
// launcher shows the short title and the symbol's icon), named by `desktopAction`.
#ifndef SOLVANE_APP_INTENTS_ORVENT_SHORTCUTS_H_
#define SOLVANE_APP_INTENTS_ORVENT_SHORTCUTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/intents/app_intents.h"

namespace solvane {

struct AppShortcut {
  AnyIntent intent;
  // Ends with the "${applicationName}" token, as the system's phrases do.
  std::string_view phrase;
  std::string_view shortTitle;
  std::string_view symbol;  // a symbol name, see interface/symbol_icons.h
  std::string_view desktopAction;

  // The phrase with the app's name in place of the token.
  std::string phraseText() const;
};

namespace OrventShortcuts {
// Keep awake, stop, schedule, status, in that order.
const std::vector<AppShortcut>& appShortcuts();
// The shortcut of a desktop action name; null when there is none.
const AppShortcut* forDesktopAction(std::string_view name);
}  // namespace OrventShortcuts

}  // namespace solvane

#endif  // SOLVANE_APP_INTENTS_ORVENT_SHORTCUTS_H_
