/*
 * Translates between the app's shortcuts and the freedesktop forms of them. For an incoming call,
 * intent() looks up the shortcut by its desktop action name, copies the intent stored there and
 * lets the matching filled() overload overwrite fields through a Reader, which throws ActionError
 * on the first thing it cannot accept. The other functions handle the same action names as text:
 * fromArguments reads the option that desktopEntryActions writes into each Exec line, so the two
 * must agree on its spelling.
 */
#include "app/intents/desktop_actions.h"

#include "app/intents/orvent_shortcuts.h"
#include "core/action_error.h"
#include "engine/velk_info.h"

namespace solvane::DesktopActions {

namespace {

using platform::BusDictionary;
using platform::BusValue;

// "a, b and c"
std::string listed(const std::vector<std::string>& items, std::string_view conjunction = "and") {
  // The conjunction replaces the last comma: two items give "sleep or shutdown", one item stands
  // alone, and an empty list gives an empty text.
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " " + std::string(conjunction) + " " : ", ";
    text += items[i];
  }
  return text;
}

std::string described(const BusValue& value) {
  if (std::holds_alternative<bool>(value.value)) return "a Boolean";
  if (std::holds_alternative<int64_t>(value.value)) return "an integer";
  if (std::holds_alternative<double>(value.value)) return "a floating-point number";
  if (const auto* text = std::get_if<std::string>(&value.value)) return "\"" + *text + "\"";
  // "t" is D-Bus's unsigned 64-bit type. An int64_t was already handled above, so a "t" that gets
  // here is not held as one.
  if (value.signature == "t") return "an integer that is too large";
  return "a value of D-Bus type " + value.signature;
}

// Reads one intent's parameters, refusing keys it does not have and values of another type.
class Reader {
 public:
  // All keys are checked before any value is read, so an unknown key is reported ahead of a wrong
  // type elsewhere. `known` is needed only during construction.
  Reader(std::string_view action, const std::vector<IntentParameter>& known, const BusDictionary& given)
      : action_(action), given_(given) {
    std::vector<std::string> fields;
    for (const IntentParameter& parameter : known) fields.emplace_back(parameter.field);
    for (const auto& [key, value] : given) {
      bool found = false;
      for (const std::string& field : fields) found = found || field == key;
      if (found) continue;
      // Needs its own message, since the general one would end in an empty list of parameters.
      if (fields.empty())
        throw ActionError(std::string(action) + " takes no parameters, but got \"" + key + "\".");
      throw ActionError(std::string(action) + " has no parameter \"" + key + "\"; its parameters are " +
                        listed(fields) + ".");
    }
  }

  // A missing key gives none and leaves the decision to the caller; only a key that is present
  // with another type throws. Nothing is converted, so 45.0 or "45" is refused as an integer. The
  // other readers follow the same pattern.
  std::optional<int64_t> integer(const char* key) const {
    const BusValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* number = std::get_if<int64_t>(&value->value)) return *number;
    // No return is needed after this, because refuse() is marked [[noreturn]] and always throws.
    refuse(key, "an integer", *value);
  }

  std::optional<bool> boolean(const char* key) const {
    const BusValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* flag = std::get_if<bool>(&value->value)) return *flag;
    refuse(key, "true or false", *value);
  }

  std::optional<std::string> text(const char* key, const std::string& expected) const {
    const BusValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&value->value)) return *text;
    refuse(key, expected, *value);
  }

  // A raw value of the enumeration E, read by `fromRaw`.
  template <typename E, typename Cases, typename FromRaw>
  std::optional<E> choice(const char* key, const Cases& cases, FromRaw fromRaw,
                          std::string_view (*raw)(E)) const {
    std::vector<std::string> names;
    for (E value : cases) names.emplace_back(raw(value));
    // Built before the value is read because both refusals use it: text() for a value that is no
    // string, and the last line for a string that is not among the cases. Two cases read "sleep or
    // shutdown"; three or more get "one of " in front.
    const std::string expected = (names.size() > 2 ? "one of " : "") + listed(names, "or");
    std::optional<std::string> given = text(key, expected);
    if (!given) return std::nullopt;
    if (std::optional<E> value = fromRaw(*given)) return value;
    // find() cannot return null here, since text() has just read a value under this key.
    refuse(key, expected, *find(key));
  }

 private:
  const BusValue* find(const char* key) const {
    auto it = given_.find(key);
    return it == given_.end() ? nullptr : &it->second;
  }

  // For a string under "minutes" this reads: The parameter "minutes" of keep-awake must be an
  // integer, not "45".
  [[noreturn]] void refuse(const char* key, const std::string& expected, const BusValue& value) const {
    throw ActionError("The parameter \"" + std::string(key) + "\" of " + std::string(action_) + " must be " +
                      expected + ", not " + described(value) + ".");
  }

  // This view and the reference below own nothing, so a Reader must not outlive the call whose
  // action and dictionary it was given.
  std::string_view action_;
  const BusDictionary& given_;
};

AnyIntent filled(std::string_view action, KeepAwakeIntent intent, const BusDictionary& parameters) {
  Reader reader(action, KeepAwakeIntent::parameters(), parameters);
  const std::optional<int64_t> minutes = reader.integer("minutes");
  intent.minutes = minutes ? std::optional<std::chrono::minutes>(*minutes) : std::nullopt;
  // A key that is absent keeps the value the shortcut's own intent came with.
  intent.downloads = reader.boolean("downloads").value_or(intent.downloads);
  intent.agents = reader.boolean("agents").value_or(intent.agents);
  intent.then =
      reader.choice<WhenDone>("then", when_done::allCases, when_done::fromRawValue, when_done::rawValue)
          .value_or(intent.then);
  return intent;
}

AnyIntent filled(std::string_view action, SchedulePowerIntent intent, const BusDictionary& parameters) {
  Reader reader(action, SchedulePowerIntent::parameters(), parameters);
  intent.action = reader
                      .choice<ScheduledAction>("action", scheduled_action::allCases,
                                               scheduled_action::fromRawValue, scheduled_action::rawValue)
                      .value_or(intent.action);
  intent.when = reader.text("when", "a string such as 23:30, 1am, 45m or 2h");
  return intent;
}

// Taken by intents without an overload of their own, as a non-template overload wins when both
// fit. An intent that gains parameters needs its own overload, or each of its keys is refused
// here.
template <typename Intent>
AnyIntent filled(std::string_view action, Intent intent, const BusDictionary& parameters) {
  // The temporary exists for its constructor's check: with no known fields, any key at all throws.
  Reader(action, {}, parameters);
  return intent;
}

}  // namespace

AnyIntent intent(std::string_view action, const BusDictionary& parameters) {
  const AppShortcut* shortcut = OrventShortcuts::forDesktopAction(action);
  if (shortcut == nullptr) {
    std::vector<std::string> names;
    for (const AppShortcut& one : OrventShortcuts::appShortcuts()) names.emplace_back(one.desktopAction);
    throw ActionError("There is no action \"" + std::string(action) + "\"; the actions are " + listed(names) +
                      ".");
  }
  // The stored intent is passed by value to filled(), so the shared shortcut keeps its defaults
  // for the next call.
  return std::visit([&](const auto& defaults) { return filled(action, defaults, parameters); },
                    shortcut->intent);
}

std::optional<std::string> fromArguments(const std::vector<std::string>& arguments) {
  constexpr std::string_view kOption = "--action=";
  for (const std::string& argument : arguments) {
    // The first match wins. "--action=awake-status" gives "awake-status", a bare "--action=" gives
    // an empty name rather than none, and the name is not checked here.
    if (argument.starts_with(kOption)) return argument.substr(kOption.size());
  }
  return std::nullopt;
}

std::string desktopEntryActions(
    std::string_view exec,
    const std::function<std::optional<std::string>(std::string_view symbol)>& iconName) {
  // Keys and groups grow separately in one pass, because in a desktop entry a key belongs to the
  // group header above it. The result must therefore follow the [Desktop Entry] keys, and any key
  // appended after it would land in the last action's group.
  std::string keys = "DBusActivatable=true\nActions=";
  std::string groups;
  for (const AppShortcut& shortcut : OrventShortcuts::appShortcuts()) {
    const std::string name(shortcut.desktopAction);
    keys += name + ";";
    groups += "\n[Desktop Action " + name + "]\nName=" + std::string(shortcut.shortTitle) + "\n";
    if (std::optional<std::string> icon = iconName(shortcut.symbol)) groups += "Icon=" + *icon + "\n";
    groups += "Exec=" + std::string(exec) + " --action=" + name + "\n";
  }
  return keys + "\n" + groups;
}

std::string dbusService(std::string_view exec) {
  return "[D-BUS Service]\nName=" + std::string(VelkInfo::appID) + "\nExec=" + std::string(exec) + "\n";
}

}  // namespace solvane::DesktopActions
