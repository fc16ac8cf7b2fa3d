// The content of the menu that drops down from the menu-bar icon: the state rows, every way to start
// keeping awake, the after-action and display choices, scheduling, cancelling a pending sleep or
// shutdown, the explanation window, settings and quitting. It keeps no state of its own; its actions
// go to the awake model or its engine. A model change updates the entries in place when the set of
// entries stays the same, so an open menu and its submenus stay open; otherwise it is built anew.
#ifndef SOLVANE_APP_TRAY_MENU_CONTENT_H_
#define SOLVANE_APP_TRAY_MENU_CONTENT_H_

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_language.h"

class QAction;
class QKeySequence;
class QMenu;

namespace solvane {

class AwakeModel;

// What the menu opens and how the app ends. An absent window action leaves its entries disabled.
struct MenuPlatform {
  std::function<void()> openWhy;
  std::function<void()> openSchedule;
  std::function<void()> openSettings;
  std::function<void()> terminate;
};

// The durations offered.
inline constexpr std::array<std::chrono::minutes, 6> kMenuDurations{
    std::chrono::minutes(15),  std::chrono::minutes(30),  std::chrono::minutes(60),
    std::chrono::minutes(120), std::chrono::minutes(240), std::chrono::minutes(480)};

// One choice of what to do when a timed session ends: its title and the stored "thenAction" value.
struct AfterActionChoice {
  std::string title;
  std::string raw;
};

// "none", "sleep" and "shutdown" with their titles. The menu and the settings share "Sleep", the
// Vietnamese titles and the values, and title the other two each in their own English style
// ("Do Nothing" / "Do nothing", "Shut Down" / "Shut down").
std::vector<AfterActionChoice> afterActionChoices(const AppLanguage& language, std::string_view noneTitle,
                                                  std::string_view shutdownTitle);

// "For 15 minutes", "For 1 hour", "For 2 hours".
std::string durationTitle(std::chrono::minutes duration, const AppLanguage& language);

// Marks a menu whose symbols must read on a background the app cannot know: the copy a tray host
// draws with a palette of its own. Its symbols, also those of its submenus, are drawn like the tray
// icon, in the scheme's ink with a halo of the other colour. Takes effect at the next build.
void setMenuDrawnByHost(QMenu& menu, bool darkScheme);

// Clears `menu` and fills it from the models. `batteryLine` is the battery model's line: none on a
// machine without a battery. Each action carries its symbol name in the property "symbol", and the
// entries that come and go or change with the models their part in the property "role". Symbols are
// drawn for the menu's palette, or with a halo in a menu drawn by the host.
void buildMenuContent(QMenu& menu, AwakeModel& model, const std::optional<std::string>& batteryLine,
                      const MenuPlatform& platform);
// Brings the texts, symbols and check marks of a menu that buildMenuContent filled up to date with
// the models, in place. False, changing nothing, when the set of entries the models ask for differs
// from the menu's: only a rebuild shows that.
bool updateMenuContent(QMenu& menu, AwakeModel& model, const std::optional<std::string>& batteryLine);
// The enabled entry of `menu` whose shortcut is `keys`; null when none. Qt's shortcuts reach neither a
// menu that belongs to no window nor the hidden menu behind the app window, so both answer keys so.
QAction* entryForShortcut(const QMenu& menu, const QKeySequence& keys);

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_MENU_CONTENT_H_
