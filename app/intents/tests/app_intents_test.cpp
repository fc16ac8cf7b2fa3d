// The intents: the action and argument object each one sends, the enumerations' raw values, and what
// perform() gives back or lets through.
#include "app/intents/app_intents.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/action_error.h"
#include "engine/velk_actions.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;

// A registry of the six action names that records what it was asked and answers "<name> done".
struct RecordingRegistry {
  // One entry for each run, in call order, with the arguments kept by value so they can be read
  // after perform() has returned.
  std::vector<std::pair<std::string, JSONValue::Object>> calls;

  // Each action captures this, so the RecordingRegistry must outlive the registry it returns and
  // must not move while that registry is in use. The captured name points to a string literal and
  // stays valid.
  ActionRegistry registry() {
    std::vector<AgentAction> actions;
    for (const char* name : {"keep_awake", "stop_keep_awake", "awake_status", "schedule_power",
                             "battery_status", "cancel_schedule"}) {
      // The schema declares no fields, so nothing is required here. That is what lets the schedule
      // row without a time reach run and be recorded, while the real registry refuses the same
      // intent for its missing 'at'.
      actions.push_back({.name = name,
                         .title = name,
                         .description = "",
                         .inputSchema = Schema::object({}),
                         .run = [this, name](const Arguments& arguments) {
                           calls.emplace_back(name, arguments.raw());
                           return ActionResult(std::string(name) + " done", JSONValue(true));
                         }});
    }
    return ActionRegistry(std::move(actions));
  }
};

// Runs each intent through perform() against a recording registry, then checks that exactly one
// action ran, under the right name, with the right arguments, and that its text came back as the
// dialog.
TEST(AppIntentsTest, EachIntentSendsItsActionWithTheArgumentsOfItsParameters) {
  struct Row {
    const char* name;
    AnyIntent intent;
    const char* action;
    JSONValue::Object arguments;
  };
  // The expected durations pin down the text form: minutes are written as a plain count, so 90min
  // is sent as "90m" and not as "1h30m". An unset duration sends no key at all, while 0min sends
  // "0m".
  const std::vector<Row> rows = {
      {.name = "keep awake with the defaults: the flags and then are sent, no duration",
       .intent = KeepAwakeIntent{},
       .action = "keep_awake",
       .arguments = {{"then", "none"}, {"until_downloads_done", false}, {"while_agents", false}}},
      {.name = "keep awake 30 minutes, then shut down",
       .intent = KeepAwakeIntent{.minutes = 30min, .then = WhenDone::shutdown},
       .action = "keep_awake",
       .arguments = {{"duration", "30m"},
                     {"then", "shutdown"},
                     {"until_downloads_done", false},
                     {"while_agents", false}}},
      {.name = "keep awake 90 minutes or downloads or agents, then sleep",
       .intent =
           KeepAwakeIntent{.minutes = 90min, .downloads = true, .agents = true, .then = WhenDone::sleep},
       .action = "keep_awake",
       .arguments =
           {{"duration", "90m"}, {"then", "sleep"}, {"until_downloads_done", true}, {"while_agents", true}}},
      {.name = "zero minutes is still a duration, for the action to judge",
       .intent = KeepAwakeIntent{.minutes = 0min},
       .action = "keep_awake",
       .arguments =
           {{"duration", "0m"}, {"then", "none"}, {"until_downloads_done", false}, {"while_agents", false}}},
      {.name = "stop", .intent = StopKeepAwakeIntent{}, .action = "stop_keep_awake", .arguments = {}},
      {.name = "schedule a shutdown at 1am, the text unchanged",
       .intent = SchedulePowerIntent{.action = ScheduledAction::shutdown, .when = " 1am"},
       .action = "schedule_power",
       .arguments = {{"action", "shutdown"}, {"at", " 1am"}}},
      {.name = "schedule with no time yet leaves the required key to the registry",
       .intent = SchedulePowerIntent{},
       .action = "schedule_power",
       .arguments = {{"action", "sleep"}}},
      {.name = "status", .intent = AwakeStatusIntent{}, .action = "awake_status", .arguments = {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh recorder for each row, so the count below covers this row's calls alone.
    RecordingRegistry recording;
    const IntentResult result = perform(row.intent, recording.registry());
    // Fatal, because the next lines read calls[0], which does not exist when nothing ran. A
    // failure here ends the whole test, so later rows are not tried.
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].first, row.action);
    // Both sides are turned into one line of JSON, so a mismatch shows the two argument objects as
    // readable text.
    EXPECT_EQ(JSONValue(recording.calls[0].second).jsonLine(), JSONValue(row.arguments).jsonLine());
    EXPECT_EQ(result.dialog, std::string(row.action) + " done");
    // Only the status hands its text on as a value as well.
    const bool status = std::holds_alternative<AwakeStatusIntent>(row.intent);
    // For the status row both dialog and value are "awake_status done"; for the other intents
    // value must be empty.
    EXPECT_EQ(result.value, status ? std::optional(result.dialog) : std::nullopt);
  }
}

TEST(AppIntentsTest, RawValuesAreReadExactly) {
  // An expectation left out stays nullopt, meaning that the reader must refuse the text. So "none"
  // is a WhenDone but no ScheduledAction, and "Sleep" is neither.
  struct Row {
    const char* raw;
    std::optional<WhenDone> whenDone = std::nullopt;
    std::optional<ScheduledAction> scheduled = std::nullopt;
  };
  // The refused rows cover a capital letter, a leading space, words meant for display and empty
  // text: the readers neither trim nor fold case.
  const std::vector<Row> rows = {
      {.raw = "none", .whenDone = WhenDone::nothing},
      {.raw = "sleep", .whenDone = WhenDone::sleep, .scheduled = ScheduledAction::sleep},
      {.raw = "shutdown", .whenDone = WhenDone::shutdown, .scheduled = ScheduledAction::shutdown},
      {.raw = "Sleep"},
      {.raw = " sleep"},
      {.raw = "Do Nothing"},
      {.raw = "Shut Down"},
      {.raw = "shut down"},
      {.raw = ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(when_done::fromRawValue(row.raw), row.whenDone);
    EXPECT_EQ(scheduled_action::fromRawValue(row.raw), row.scheduled);
  }
  // Each case reads back from its own raw value, so the lists and the readers agree.
  for (WhenDone value : when_done::allCases) {
    SCOPED_TRACE(when_done::rawValue(value));
    EXPECT_EQ(when_done::fromRawValue(when_done::rawValue(value)), value);
  }
  for (ScheduledAction value : scheduled_action::allCases) {
    SCOPED_TRACE(scheduled_action::rawValue(value));
    EXPECT_EQ(scheduled_action::fromRawValue(scheduled_action::rawValue(value)), value);
  }
}

// Through the engine's real actions on a mailbox nobody answers: the action's own errors come
// through unchanged and nothing is sent.
TEST(AppIntentsTest, TheActionsErrorsComeThroughUnchanged) {
  // The mailbox lies in a folder of the test's own, so the inbox check at the end sees only what
  // these rows sent.
  test_support::ScratchFolder folder;
  const Mailbox mailbox{folder.path() / "mailbox"};
  const ActionRegistry registry(VelkActions::all(VelkClient(mailbox, std::chrono::milliseconds(0))));
  struct Row {
    const char* name;
    AnyIntent intent;
    const char* message;
  };
  // The last row shows the path of a bad value: -5min becomes the text "-5m", and the action that
  // reads it quotes that text in its error. The intent itself does not check the range.
  const std::vector<Row> rows = {
      {.name = "an unreadable time",
       .intent = SchedulePowerIntent{.action = ScheduledAction::shutdown, .when = "soon"},
       .message = "Could not read time 'soon'. Use e.g. 23:30, in 45m, 2h."},
      {.name = "no time at all",
       .intent = SchedulePowerIntent{},
       .message = "Missing required argument 'at' for 'schedule_power'."},
      {.name = "a duration the action refuses",
       .intent = KeepAwakeIntent{.minutes = -5min},
       .message = "Could not read duration '-5m'. Use e.g. 90m, 2h, 1h30m."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // Has to throw. If it returns, the next line records a failure and the loop goes on with the
      // next row; an exception of another type is not caught here and fails the test.
      perform(row.intent, registry);
      ADD_FAILURE() << "performed";
    } catch (const ActionError& error) {
      EXPECT_EQ(error.message(), row.message);
    }
  }
  // Checked once after all rows. A missing inbox passes as well as an empty one, and exists()
  // comes first because is_empty() throws on a path that is not there.
  EXPECT_FALSE(std::filesystem::exists(mailbox.inbox()) && !std::filesystem::is_empty(mailbox.inbox()));
}

TEST(AppIntentsTest, SummariesFillTheirParameters) {
  // Wraps the field name in angle brackets, so the result shows which field was asked for and
  // where its value landed.
  auto value = [](std::string_view field) { return "<" + std::string(field) + ">"; };
  EXPECT_EQ(fillSummary(KeepAwakeIntent::parameterSummary().sentence, value),
            "Keep the computer awake for <minutes> minutes");
  EXPECT_EQ(fillSummary(SchedulePowerIntent::parameterSummary().sentence, value), "<action> at <when>");
  EXPECT_EQ(fillSummary("no fields", value), "no fields");
  // A token that is never closed is copied as it stands, and the filler is not asked for a value.
  EXPECT_EQ(fillSummary("an open ${end", value), "an open ${end");
}

}  // namespace
}  // namespace solvane
