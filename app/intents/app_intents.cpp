/*
 * Turns the app's intents into calls on the action registry and gives their enumerations stable
 * texts. Each intent's perform() builds a JSON object with arguments() and hands it, under the
 * intent's action name, to run(), which wraps the registry's answer. Raw values of both
 * enumerations come from PowerAction, so the words sent to the registry and those read back by
 * fromRawValue cannot drift apart. The free functions at the end work on an intent of unknown kind
 * and fill its summary sentence.
 */
#include "app/intents/app_intents.h"

namespace solvane {

namespace when_done {

PowerAction powerAction(WhenDone value) {
  switch (value) {
    case WhenDone::sleep:
      return PowerAction::sleep;
    case WhenDone::shutdown:
      return PowerAction::shutdown;
    case WhenDone::nothing:
      break;
  }
  // Reached by `nothing` and by a value outside the enumeration, so an unexpected value never
  // leads to a sleep or shutdown.
  return PowerAction::none;
}

std::string_view rawValue(WhenDone value) { return power_action::rawValue(powerAction(value)); }

std::string_view displayName(WhenDone value) {
  switch (value) {
    case WhenDone::sleep:
      return "Sleep";
    case WhenDone::shutdown:
      return "Shut Down";
    case WhenDone::nothing:
      break;
  }
  return "Do Nothing";
}

std::optional<WhenDone> fromRawValue(std::string_view raw) {
  for (WhenDone value : allCases) {
    // An exact, case-sensitive comparison: the display name "Sleep" does not match the raw value
    // "sleep".
    if (rawValue(value) == raw) return value;
  }
  return std::nullopt;
}

}  // namespace when_done

namespace scheduled_action {

PowerAction powerAction(ScheduledAction value) {
  // Everything but `shutdown` counts as sleep, here and in displayName, so a third enumerator
  // would need its own branch in both.
  return value == ScheduledAction::shutdown ? PowerAction::shutdown : PowerAction::sleep;
}

std::string_view rawValue(ScheduledAction value) { return power_action::rawValue(powerAction(value)); }

std::string_view displayName(ScheduledAction value) {
  return value == ScheduledAction::shutdown ? "Shut Down" : "Sleep";
}

std::optional<ScheduledAction> fromRawValue(std::string_view raw) {
  for (ScheduledAction value : allCases) {
    if (rawValue(value) == raw) return value;
  }
  return std::nullopt;
}

}  // namespace scheduled_action

namespace {

// Whatever the registry throws goes to the caller unchanged; nothing is retried.
IntentResult run(const ActionRegistry& registry, std::string_view action,
                 const JSONValue::Object& arguments) {
  return {registry.run(action, arguments).text, std::nullopt};
}

}  // namespace

const std::vector<IntentParameter>& KeepAwakeIntent::parameters() {
  // Built once, on the first call, and kept until the program ends, so callers may hold the
  // reference; the views point at string literals.
  static const std::vector<IntentParameter> list = {
      {.field = "minutes",
       .title = "Minutes",
       .description = "Leave empty to keep awake indefinitely (or until downloads finish)."},
      {.field = "downloads", .title = "Until Downloads Finish"},
      {.field = "agents", .title = "While AI Agents Are Working"},
      {.field = "then", .title = "When Done"},
  };
  return list;
}

const ParameterSummary& KeepAwakeIntent::parameterSummary() {
  static const ParameterSummary summary{"Keep the computer awake for ${minutes} minutes",
                                        {"downloads", "agents", "then"}};
  return summary;
}

JSONValue::Object KeepAwakeIntent::arguments() const {
  // These three keys go out even at their defaults, so the action gets an explicit false rather
  // than a missing key.
  JSONValue::Object arguments{
      {"then", JSONValue(when_done::rawValue(then))},
      {"until_downloads_done", JSONValue(downloads)},
      {"while_agents", JSONValue(agents)},
  };
  // Ninety minutes become "90m". Without minutes the key is left out, which is how "no time limit"
  // is expressed.
  if (minutes) arguments.emplace("duration", std::to_string(minutes->count()) + "m");
  return arguments;
}

IntentResult KeepAwakeIntent::perform(const ActionRegistry& registry) const {
  return run(registry, actionName, arguments());
}

IntentResult StopKeepAwakeIntent::perform(const ActionRegistry& registry) const {
  return run(registry, actionName, arguments());
}

const std::vector<IntentParameter>& SchedulePowerIntent::parameters() {
  static const std::vector<IntentParameter> list = {
      {.field = "action", .title = "Action"},
      {.field = "when", .title = "When", .description = "23:30, 1am, 45m, 2h", .required = true},
  };
  return list;
}

const ParameterSummary& SchedulePowerIntent::parameterSummary() {
  static const ParameterSummary summary{"${action} at ${when}", {}};
  return summary;
}

JSONValue::Object SchedulePowerIntent::arguments() const {
  JSONValue::Object arguments{{"action", JSONValue(scheduled_action::rawValue(action))}};
  // A missing time is not refused here: the action then runs without "at", and its answer or
  // exception reaches the caller.
  if (when) arguments.emplace("at", *when);
  return arguments;
}

IntentResult SchedulePowerIntent::perform(const ActionRegistry& registry) const {
  return run(registry, actionName, arguments());
}

IntentResult AwakeStatusIntent::perform(const ActionRegistry& registry) const {
  IntentResult result = run(registry, actionName, arguments());
  result.value = result.dialog;
  return result;
}

std::string_view intentTitle(const AnyIntent& intent) {
  return std::visit([](const auto& one) { return one.title; }, intent);
}

IntentResult perform(const AnyIntent& intent, const ActionRegistry& registry) {
  // The lambda is generic, so a type added to AnyIntent compiles only if it has a perform() taking
  // the registry.
  return std::visit([&](const auto& one) { return one.perform(registry); }, intent);
}

// In "${action} at ${when}" the first marker opens at 0 and closes at 8, so the field is the 6
// characters from 2; copying resumes at 9. Inserted values are not scanned again, so a "${" inside
// one stays as it is.
std::string fillSummary(std::string_view sentence,
                        const std::function<std::string(std::string_view field)>& valueOf) {
  std::string filled;
  size_t at = 0;
  while (at < sentence.size()) {
    const size_t open = sentence.find("${", at);
    const size_t close = open == std::string_view::npos ? open : sentence.find('}', open);
    // Covers both a sentence with no further marker and a "${" that is never closed; either way
    // the rest is copied unchanged.
    if (close == std::string_view::npos) {
      filled += sentence.substr(at);
      break;
    }
    filled += sentence.substr(at, open - at);
    filled += valueOf(sentence.substr(open + 2, close - open - 2));
    at = close + 1;
  }
  return filled;
}

}  // namespace solvane
