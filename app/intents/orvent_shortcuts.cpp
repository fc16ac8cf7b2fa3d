/*
 * Keeps the one table of ready-made shortcuts, fills in their spoken phrases and finds a shortcut
 * by its desktop action name. The table is built on first use and lives until the program ends, so
 * the lookup can hand out plain pointers into it. A name must match exactly, and an unknown one
 * gives null.
 */
#include "app/intents/orvent_shortcuts.h"

#include "engine/velk_info.h"

namespace solvane {

std::string AppShortcut::phraseText() const {
  // The filler ignores the field name it is handed, so whatever token a phrase holds becomes the
  // app's name.
  return fillSummary(phrase, [](std::string_view) { return std::string(VelkInfo::appName); });
}

namespace OrventShortcuts {

const std::vector<AppShortcut>& appShortcuts() {
  static const std::vector<AppShortcut> shortcuts = {
      {.intent = KeepAwakeIntent{},
       .phrase = "Keep my computer awake with ${applicationName}",
       .shortTitle = "Keep Awake",
       .symbol = "sun.max",
       .desktopAction = "keep-awake"},
      {.intent = StopKeepAwakeIntent{},
       .phrase = "Stop ${applicationName}",
       .shortTitle = "Stop Keeping Awake",
       .symbol = "moon",
       .desktopAction = "stop-keep-awake"},
      {.intent = SchedulePowerIntent{},
       .phrase = "Schedule sleep with ${applicationName}",
       .shortTitle = "Schedule Sleep",
       .symbol = "clock",
       .desktopAction = "schedule-power"},
      {.intent = AwakeStatusIntent{},
       .phrase = "What is keeping my computer awake in ${applicationName}",
       .shortTitle = "Awake Status",
       .symbol = "questionmark.circle",
       .desktopAction = "awake-status"},
  };
  return shortcuts;
}

const AppShortcut* forDesktopAction(std::string_view name) {
  for (const AppShortcut& shortcut : appShortcuts()) {
    if (shortcut.desktopAction == name) return &shortcut;
  }
  return nullptr;
}

}  // namespace OrventShortcuts

}  // namespace solvane
