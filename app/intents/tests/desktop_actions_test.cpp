// Desktop actions: an ActivateAction dictionary read into an intent (defaults, every typed value, the
// refusals), the launcher's command-line form, and the desktop entry and service texts.
#include "app/intents/desktop_actions.h"

#include <gtest/gtest.h>

#include "app/intents/orvent_shortcuts.h"
#include "core/action_error.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;

using platform::BusDictionary;
using platform::BusValue;

// The number is held as int64_t whatever the signature says; the signature alone tells the reader
// which D-Bus type was sent, as with "t" for an unsigned 64-bit integer.
BusValue integer(int64_t value, const char* signature = "i") { return {signature, value}; }
// Made a std::string here so that the value owns its text instead of holding a pointer.
BusValue text(const char* value) { return {"s", std::string(value)}; }
BusValue flag(bool value) { return {"b", value}; }

// Each row expects one of two outcomes: an intent equal to the given one, or an ActionError with
// exactly the given sentence.
TEST(DesktopActionsTest, ParametersFillTheIntentOrAreRefused) {
  struct Row {
    const char* name;
    const char* action;
    BusDictionary parameters = {};
    // Empty means that the row must be refused, and refusal then holds the whole message.
    std::optional<AnyIntent> intent = std::nullopt;
    const char* refusal = "";
  };
  // A std::monostate stands for a value that arrived but could not be held, and the signature
  // decides how the refusal words it: with "t" it is an integer that is too large, with "as" a
  // value of that D-Bus type. Types are not converted either: the double 30.0 is no integer, and
  // the integer 1 is no flag.
  const std::vector<Row> rows = {
      {.name = "keep awake with no parameters takes the defaults",
       .action = "keep-awake",
       .intent = KeepAwakeIntent{}},
      {.name = "keep awake 30 minutes then shut down",
       .action = "keep-awake",
       .parameters = {{"minutes", integer(30)}, {"then", text("shutdown")}},
       .intent = KeepAwakeIntent{.minutes = 30min, .then = WhenDone::shutdown}},
      {.name = "every keep-awake parameter, minutes as a 64-bit unsigned integer",
       .action = "keep-awake",
       .parameters = {{"minutes", integer(90, "t")},
                      {"downloads", flag(true)},
                      {"agents", flag(true)},
                      {"then", text("sleep")}},
       .intent =
           KeepAwakeIntent{.minutes = 90min, .downloads = true, .agents = true, .then = WhenDone::sleep}},
      {.name = "minutes as text",
       .action = "keep-awake",
       .parameters = {{"minutes", text("30")}},
       .refusal = "The parameter \"minutes\" of keep-awake must be an integer, not \"30\"."},
      {.name = "minutes as a double",
       .action = "keep-awake",
       .parameters = {{"minutes", {"d", 30.0}}},
       .refusal = "The parameter \"minutes\" of keep-awake must be an integer, not a floating-point number."},
      {.name = "minutes beyond 64 signed bits",
       .action = "keep-awake",
       .parameters = {{"minutes", {"t", std::monostate{}}}},
       .refusal =
           "The parameter \"minutes\" of keep-awake must be an integer, not an integer that is too large."},
      {.name = "a flag given as a number",
       .action = "keep-awake",
       .parameters = {{"downloads", integer(1)}},
       .refusal = "The parameter \"downloads\" of keep-awake must be true or false, not an integer."},
      {.name = "a flag given as text",
       .action = "keep-awake",
       .parameters = {{"agents", text("true")}},
       .refusal = "The parameter \"agents\" of keep-awake must be true or false, not \"true\"."},
      {.name = "then as a display name",
       .action = "keep-awake",
       .parameters = {{"then", text("Sleep")}},
       .refusal =
           "The parameter \"then\" of keep-awake must be one of none, sleep or shutdown, not \"Sleep\"."},
      {.name = "then as a list",
       .action = "keep-awake",
       .parameters = {{"then", {"as", std::monostate{}}}},
       .refusal =
           "The parameter \"then\" of keep-awake must be one of none, sleep or shutdown, not a value of D-Bus "
           "type as."},
      {.name = "a misspelt key",
       .action = "keep-awake",
       .parameters = {{"minute", integer(30)}},
       .refusal =
           "keep-awake has no parameter \"minute\"; its parameters are minutes, downloads, agents and then."},
      {.name = "stop", .action = "stop-keep-awake", .intent = StopKeepAwakeIntent{}},
      {.name = "stop with a parameter",
       .action = "stop-keep-awake",
       .parameters = {{"minutes", integer(30)}},
       .refusal = "stop-keep-awake takes no parameters, but got \"minutes\"."},
      {.name = "schedule from a launcher: sleep, the time still to ask for",
       .action = "schedule-power",
       .intent = SchedulePowerIntent{}},
      {.name = "schedule a shutdown at 1am",
       .action = "schedule-power",
       .parameters = {{"action", text("shutdown")}, {"when", text("1am")}},
       .intent = SchedulePowerIntent{.action = ScheduledAction::shutdown, .when = "1am"}},
      {.name = "an unreadable time is the action's business",
       .action = "schedule-power",
       .parameters = {{"when", text("soon")}},
       .intent = SchedulePowerIntent{.when = "soon"}},
      {.name = "an action schedule-power does not know",
       .action = "schedule-power",
       .parameters = {{"action", text("none")}},
       .refusal = "The parameter \"action\" of schedule-power must be sleep or shutdown, not \"none\"."},
      {.name = "a time given as a number",
       .action = "schedule-power",
       .parameters = {{"when", integer(1)}},
       .refusal =
           "The parameter \"when\" of schedule-power must be a string such as 23:30, 1am, 45m or 2h, not an "
           "integer."},
      {.name = "status", .action = "awake-status", .intent = AwakeStatusIntent{}},
      {.name = "an action of the tool, not of the desktop",
       .action = "keep_awake",
       .refusal =
           "There is no action \"keep_awake\"; the actions are keep-awake, stop-keep-awake, schedule-power and "
           "awake-status."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      AnyIntent intent = DesktopActions::intent(row.action, row.parameters);
      // Reached only when nothing was thrown, so a row without an intent fails here. It is fatal
      // because the next line dereferences the optional, and it ends the test with the remaining
      // rows untried.
      ASSERT_TRUE(row.intent) << "not refused";
      EXPECT_TRUE(intent == *row.intent);
    } catch (const ActionError& error) {
      // A row that should have succeeded fails twice when it is refused: its refusal is empty and
      // so differs from the message, and its intent is set.
      EXPECT_EQ(error.message(), row.refusal);
      EXPECT_FALSE(row.intent);
    }
  }
}

// Reads the action out of the argument list, where it may stand after other options, as in the row
// with "-platform offscreen" before it.
TEST(DesktopActionsTest, TheLauncherNamesTheActionOnTheCommandLine) {
  struct Row {
    std::vector<std::string> arguments;
    std::optional<std::string> action = std::nullopt;
  };
  // Only the joined form counts: "--action" followed by a separate "awake-status" gives nullopt.
  // "--action=" gives an empty name instead, so a caller can tell an action left blank from no
  // action at all.
  const std::vector<Row> rows = {
      {.arguments = {"Solvane"}},
      {.arguments = {"Solvane", "--action=schedule-power"}, .action = "schedule-power"},
      {.arguments = {"Solvane", "-platform", "offscreen", "--action=awake-status"}, .action = "awake-status"},
      {.arguments = {"Solvane", "--action", "awake-status"}},
      {.arguments = {"Solvane", "--action="}, .action = ""},
  };
  for (const Row& row : rows) {
    // The last argument labels the row, so no row may have an empty list: back() on an empty
    // vector is undefined.
    SCOPED_TRACE(row.arguments.back());
    EXPECT_EQ(DesktopActions::fromArguments(row.arguments), row.action);
  }
}

// Compares the whole generated text, so the order of the shortcuts, the blank lines between groups
// and the closing semicolon of the Actions list are all fixed here. A shortcut added to the table
// or retitled there needs the same change in this text.
TEST(DesktopActionsTest, TheDesktopEntryListsEveryShortcutAsAnAction) {
  // A theme with an icon for every symbol but the moon.
  auto icons = [](std::string_view symbol) -> std::optional<std::string> {
    // With no icon for the symbol, the stop-keep-awake group below has no Icon line at all, not an
    // empty one.
    if (symbol == "moon") return std::nullopt;
    return "icon-" + std::string(symbol);
  };
  // The command is passed in with its quotes already on, because the path has a space. It is
  // copied as given and " --action=" with the action's name is added after the closing quote,
  // which keeps the option a separate argument.
  EXPECT_EQ(DesktopActions::desktopEntryActions("\"/opt/My Apps/Solvane.app/Contents/MacOS/Solvane\"", icons),
            "DBusActivatable=true\n"
            "Actions=keep-awake;stop-keep-awake;schedule-power;awake-status;\n"
            "\n"
            "[Desktop Action keep-awake]\n"
            "Name=Keep Awake\n"
            "Icon=icon-sun.max\n"
            "Exec=\"/opt/My Apps/Solvane.app/Contents/MacOS/Solvane\" --action=keep-awake\n"
            "\n"
            "[Desktop Action stop-keep-awake]\n"
            "Name=Stop Keeping Awake\n"
            "Exec=\"/opt/My Apps/Solvane.app/Contents/MacOS/Solvane\" --action=stop-keep-awake\n"
            "\n"
            "[Desktop Action schedule-power]\n"
            "Name=Schedule Sleep\n"
            "Icon=icon-clock\n"
            "Exec=\"/opt/My Apps/Solvane.app/Contents/MacOS/Solvane\" --action=schedule-power\n"
            "\n"
            "[Desktop Action awake-status]\n"
            "Name=Awake Status\n"
            "Icon=icon-questionmark.circle\n"
            "Exec=\"/opt/My Apps/Solvane.app/Contents/MacOS/Solvane\" --action=awake-status\n");
  // The service text also takes its command as given; this path has no spaces and comes without
  // quotes. No action is added to it, unlike the Exec lines above.
  EXPECT_EQ(DesktopActions::dbusService("/opt/Solvane.app/Contents/MacOS/Solvane"),
            "[D-BUS Service]\nName=com.fennick.solvane\nExec=/opt/Solvane.app/Contents/MacOS/Solvane\n");
}

// Ties the shortcut table to the reader of desktop actions, which know the same names separately:
// a name changed on one side alone makes intent() throw and fails the test.
TEST(DesktopActionsTest, EachShortcutsActionGivesItsOwnIntent) {
  for (const AppShortcut& shortcut : OrventShortcuts::appShortcuts()) {
    SCOPED_TRACE(shortcut.desktopAction);
    // The empty dictionary is what a launcher's plain click amounts to, so the defaults filled in
    // by the reader must equal the intent stored in the table.
    EXPECT_TRUE(DesktopActions::intent(shortcut.desktopAction, {}) == shortcut.intent);
    // The leading space checks that the name stands as a word of its own at the very end: "Stop
    // ${applicationName}" becomes "Stop Solvane". A token left unfilled, or a phrase that goes on
    // after it, fails.
    EXPECT_TRUE(shortcut.phraseText().ends_with(" Solvane")) << shortcut.phraseText();
  }
}

}  // namespace
}  // namespace solvane
