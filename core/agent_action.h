// The agent-action model: everything an AI agent (or a desktop shortcut) can ask the product to do is
// an AgentAction with a machine name, texts, a JSON schema of its arguments, two hints and the function
// that does the work. One ActionRegistry holds a product's actions in a fixed order and serves every
// front end (the MCP server, the agent command line, the desktop actions) through run(name, arguments).
// The records are values and the registry never changes after construction, so all of it may be
// shared between threads; an action's run may be called by several callers at once.
#ifndef SOLVANE_CORE_AGENT_ACTION_H_
#define SOLVANE_CORE_AGENT_ACTION_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/action_error.h"
#include "core/json_value.h"

namespace solvane {

// The longest text an action takes (a reason, an app name, a time), in characters: far more than
// anyone types, and small enough that the state file holding it stays well within what is read back.
inline constexpr std::size_t maxActionTextCharacters = 500;
// Throws ActionError "<key> is too long (at most 500 characters)." for a longer UTF-8 `text`.
void checkActionTextLength(std::string_view key, std::string_view text);

// What an action returns: text for people and agents (English for agents), and optional data.
struct ActionResult {
  std::string text;
  std::optional<JSONValue> data;

  explicit ActionResult(std::string text, std::optional<JSONValue> data = std::nullopt)
      : text(std::move(text)), data(std::move(data)) {}
};

// Typed read access to one action's argument object. The accessors never change the object.
// "Convertible text" below: a string that, trimmed of spaces and tabs at both ends and with every ","
// read as ".", is entirely one number.
class Arguments {
 public:
  explicit Arguments(JSONValue::Object raw) : raw_(std::move(raw)) {}

  const JSONValue::Object& raw() const { return raw_; }

  // Any string, the empty one included; otherwise throws "Missing required string argument '<key>'.".
  std::string string(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  // A number or convertible text; otherwise throws "Missing required number argument '<key>'.".
  double number(std::string_view key) const;
  std::optional<double> optionalNumber(std::string_view key) const;
  // None when absent or null; throws "'<key>' must be a number." for anything else unusable.
  std::optional<double> numberIfPresent(std::string_view key) const;
  // A flag from a bool, a number (non-zero) or a text ("true", "1", "yes", "y", any case); the
  // default when absent, null, an array or an object.
  bool boolean(std::string_view key, bool defaultValue) const;
  // The non-empty strings of an array, or a lone non-empty string as a one-element list.
  std::vector<std::string> stringList(std::string_view key) const;

 private:
  const JSONValue* member(std::string_view key) const;

  JSONValue::Object raw_;
};

struct AgentAction {
  std::string name;         // snake case; the MCP tool name and the command-line command
  std::string title;        // short human title
  std::string description;  // English explanation for agents
  JSONValue inputSchema;    // normally built with Schema::object
  // The schema of the data a successful run returns (an object); null when it returns none.
  JSONValue outputSchema = nullptr;
  bool readOnly = false;  // changes nothing
  bool destructive = false;
  bool idempotent = false;  // a second call with the same arguments changes nothing more
  // Does the work; may throw ActionError. Must tolerate concurrent calls.
  std::function<ActionResult(const Arguments&)> run;
};

class ActionRegistry {
 public:
  explicit ActionRegistry(std::vector<AgentAction> actions) : actions_(std::move(actions)) {}

  // In construction order, which every listing keeps.
  const std::vector<AgentAction>& actions() const { return actions_; }

  // The first action with exactly this name; null when there is none.
  const AgentAction* action(std::string_view named) const;

  // The entry point of every front end: looks the action up, checks that each key the schema
  // requires is present and not null, and runs it over the unchanged arguments. Throws
  // "Unknown action '<name>'.", "Missing required argument '<key>' for '<name>'." or whatever the
  // action throws.
  ActionResult run(std::string_view name, const JSONValue::Object& arguments) const;

  // inputSchema.properties.<key>.type of the named action, when every step is there.
  std::optional<std::string> propertyType(std::string_view action, std::string_view key) const;

 private:
  std::vector<AgentAction> actions_;
};

// JSON schema fragments for action arguments.
namespace Schema {
// {"type": "object", "properties": ...}, with "required" only when the list is not empty.
JSONValue object(JSONValue::Object properties, const std::vector<std::string>& required = {});
// {"type": "string", "description": ...}, with "enum" whenever a list is given, even an empty one.
JSONValue string(std::string_view description,
                 const std::optional<std::vector<std::string>>& allowed = std::nullopt);
JSONValue number(std::string_view description);
JSONValue integer(std::string_view description);
JSONValue boolean(std::string_view description);
// {"type": "array", "description": ..., "items": ...}.
JSONValue array(std::string_view description, JSONValue items);
// object() that allows no other keys ("additionalProperties": false).
JSONValue closedObject(JSONValue::Object properties, const std::vector<std::string>& required = {});
// The schema with null allowed beside its type: {"type": [<type>, "null"], ...}.
JSONValue nullable(const JSONValue& schema);
}  // namespace Schema

}  // namespace solvane

#endif  // SOLVANE_CORE_AGENT_ACTION_H_
