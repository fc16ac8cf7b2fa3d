// The app's intents: the four things it offers to the desktop and to scripts (keep the computer awake,
// stop, schedule a sleep or shutdown, say what keeps the computer awake), with their two enumerations
// and the texts that describe them. The desktop actions (desktop_actions.h) fill an intent from an
// ActivateAction call and run it; the desktop entry and the app's "When" prompt read the texts.
//
// An intent never touches the engine: perform() runs the engine's agent action through the registry
// with a mailbox client, the road of any outside agent, so it must not run on the thread that answers
// the mailbox. It blocks while the client waits (at most its time-out), holds nothing of the app's and
// may run on several threads at once. All texts here are English only.
#ifndef SOLVANE_APP_INTENTS_APP_INTENTS_H_
#define SOLVANE_APP_INTENTS_APP_INTENTS_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/agent_action.h"
#include "core/json_value.h"
#include "engine/keep_awake.h"
#include "engine/velk_info.h"

namespace solvane {

// What to do when a keep-awake request ends; its raw values are PowerAction's.
enum class WhenDone { nothing, sleep, shutdown };
// The action to schedule.
enum class ScheduledAction { sleep, shutdown };

namespace when_done {
inline constexpr std::string_view typeDisplayName = "When Done";
inline constexpr std::array<WhenDone, 3> allCases{WhenDone::nothing, WhenDone::sleep, WhenDone::shutdown};
PowerAction powerAction(WhenDone value);
std::string_view rawValue(WhenDone value);
std::string_view displayName(WhenDone value);
// Exactly one of the three raw values; any other text gives none.
std::optional<WhenDone> fromRawValue(std::string_view raw);
}  // namespace when_done

namespace scheduled_action {
inline constexpr std::string_view typeDisplayName = "Power Action";
inline constexpr std::array<ScheduledAction, 2> allCases{ScheduledAction::sleep, ScheduledAction::shutdown};
PowerAction powerAction(ScheduledAction value);
std::string_view rawValue(ScheduledAction value);
std::string_view displayName(ScheduledAction value);
// Exactly "sleep" or "shutdown"; any other text gives none.
std::optional<ScheduledAction> fromRawValue(std::string_view raw);
}  // namespace scheduled_action

// How one parameter is described wherever it is shown or asked for.
struct IntentParameter {
  std::string_view field;  // the intent's field, also the key of an ActivateAction parameter
  std::string_view title;
  std::optional<std::string_view> description = std::nullopt;
  bool required = false;  // the system asks for it when it is missing
};

// The sentence that shows an intent with its parameters in place: "${field}" marks where a parameter's
// value goes; the parameters listed in `below` follow under the sentence, in that order.
struct ParameterSummary {
  std::string_view sentence;
  std::vector<std::string_view> below;
};

// What perform() gives back: the text to show the user, and for the status intent the same text as a
// value for later steps.
struct IntentResult {
  std::string dialog;
  std::optional<std::string> value;

  friend bool operator==(const IntentResult&, const IntentResult&) = default;
};

struct KeepAwakeIntent {
  static constexpr std::string_view title = "Keep Computer Awake";
  static constexpr std::string_view actionName = VelkActionName::keepAwake;
  static const std::vector<IntentParameter>& parameters();
  static const ParameterSummary& parameterSummary();

  std::optional<std::chrono::minutes> minutes;  // none: no time limit
  bool downloads = false;
  bool agents = false;
  WhenDone then = WhenDone::nothing;

  // "then", "until_downloads_done" and "while_agents" always; "duration" ("<minutes>m") only with minutes.
  JSONValue::Object arguments() const;
  IntentResult perform(const ActionRegistry& registry) const;

  friend bool operator==(const KeepAwakeIntent&, const KeepAwakeIntent&) = default;
};

struct StopKeepAwakeIntent {
  static constexpr std::string_view title = "Stop Keeping Computer Awake";
  static constexpr std::string_view actionName = VelkActionName::stopKeepAwake;

  JSONValue::Object arguments() const { return {}; }
  IntentResult perform(const ActionRegistry& registry) const;

  friend bool operator==(const StopKeepAwakeIntent&, const StopKeepAwakeIntent&) = default;
};

struct SchedulePowerIntent {
  static constexpr std::string_view title = "Schedule Sleep or Shut Down";
  static constexpr std::string_view actionName = VelkActionName::schedulePower;
  static const std::vector<IntentParameter>& parameters();
  static const ParameterSummary& parameterSummary();

  ScheduledAction action = ScheduledAction::sleep;
  // Required: none until it is asked for. The text goes to the action unchanged.
  std::optional<std::string> when;

  // "action" and, once it is given, "at".
  JSONValue::Object arguments() const;
  IntentResult perform(const ActionRegistry& registry) const;

  friend bool operator==(const SchedulePowerIntent&, const SchedulePowerIntent&) = default;
};

struct AwakeStatusIntent {
  static constexpr std::string_view title = "What's Keeping My Computer Awake";
  static constexpr std::string_view actionName = VelkActionName::awakeStatus;

  JSONValue::Object arguments() const { return {}; }
  // The action's text as the dialog and as the value.
  IntentResult perform(const ActionRegistry& registry) const;

  friend bool operator==(const AwakeStatusIntent&, const AwakeStatusIntent&) = default;
};

// Any one of the four, as a desktop action carries it.
using AnyIntent = std::variant<KeepAwakeIntent, StopKeepAwakeIntent, SchedulePowerIntent, AwakeStatusIntent>;
std::string_view intentTitle(const AnyIntent& intent);
IntentResult perform(const AnyIntent& intent, const ActionRegistry& registry);

// The sentence with each "${field}" replaced by valueOf(field).
std::string fillSummary(std::string_view sentence,
                        const std::function<std::string(std::string_view field)>& valueOf);

}  // namespace solvane

#endif  // SOLVANE_APP_INTENTS_APP_INTENTS_H_
