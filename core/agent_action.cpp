/*
 * Reads the loosely typed arguments of an agent's call, finds and runs the action it names, and
 * builds the JSON schemas that describe the inputs. The parts meet in the schema: the "required"
 * list written by Schema::object is the one that ActionRegistry::run checks before it hands the
 * arguments to the action. Presence is checked there, whereas types are judged later, when an
 * action asks Arguments for a value. Failures are thrown as ActionError, with a sentence meant for
 * the caller.
 */
#include "core/agent_action.h"

#include <algorithm>
#include <charconv>

#include "platform/ascii_text.h"

namespace solvane {

void checkActionTextLength(std::string_view key, std::string_view text) {
  // Characters, not bytes: every byte but a UTF-8 continuation byte starts one.
  const auto characters = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  // The limit itself is allowed. A two-byte letter such as 0xC3 0xA9 counts once, because its
  // second byte is a continuation byte.
  if (characters > maxActionTextCharacters) {
    throw ActionError(std::string(key) + " is too long (at most " + std::to_string(maxActionTextCharacters) +
                      " characters).");
  }
}

namespace {

// The whole text as a float, after trimming spaces and tabs and reading "," as "."; a line break
// is not trimmed, so a trailing one makes the text unconvertible.
std::optional<double> convertibleNumber(std::string_view text) {
  text = platform::trimmed(text);
  if (text.empty()) return std::nullopt;
  // A copy, since the caller's text must not change. Commas are decimal signs and never group
  // digits: "1,5" is 1.5 and "1,000" is 1, while "1,234.5" becomes "1.234.5" and fails below.
  std::string normalised(text);
  for (char& c : normalised) {
    if (c == ',') c = '.';
  }
  std::string_view digits = normalised;
  // from_chars takes no plus sign; "+-1" must still fail.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both checks are needed: the error code catches text without a number or out of range, and the
  // end pointer catches leftovers, as in "90 min", where parsing stops after 90.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<double> numberOf(const JSONValue& value) {
  if (auto number = value.doubleValue()) return number;
  if (const std::string* text = value.asString()) return convertibleNumber(*text);
  return std::nullopt;
}

bool isTrueWord(const std::string& text) {
  // Lower-casing beyond ASCII cannot produce any of the accepted words.
  const std::string lower = platform::asciiLower(text);
  return lower == "true" || lower == "1" || lower == "yes" || lower == "y";
}

JSONValue describedType(const char* type, std::string_view description) {
  return JSONValue::object({{"type", type}, {"description", JSONValue(description)}});
}

}  // namespace

// Returns a pointer into the stored arguments, or null if the key is absent. A key with an
// explicit JSON null still gives a pointer, so callers that treat null as absent must test for it.
const JSONValue* Arguments::member(std::string_view key) const {
  auto it = raw_.find(key);
  return it == raw_.end() ? nullptr : &it->second;
}

std::string Arguments::string(std::string_view key) const {
  if (const JSONValue* value = member(key)) {
    // A value of another type falls through to the same error as a missing key; an empty string is
    // accepted.
    if (const std::string* text = value->asString()) return *text;
  }
  throw ActionError("Missing required string argument '" + std::string(key) + "'.");
}

std::optional<std::string> Arguments::optionalString(std::string_view key) const {
  const JSONValue* value = member(key);
  return value ? value->stringValue() : std::nullopt;
}

double Arguments::number(std::string_view key) const {
  if (auto value = optionalNumber(key)) return *value;
  throw ActionError("Missing required number argument '" + std::string(key) + "'.");
}

std::optional<double> Arguments::optionalNumber(std::string_view key) const {
  const JSONValue* value = member(key);
  return value ? numberOf(*value) : std::nullopt;
}

// Stricter than optionalNumber: absent and null both mean "not given", but a value that cannot be
// read as a number throws instead of being silently ignored.
std::optional<double> Arguments::numberIfPresent(std::string_view key) const {
  const JSONValue* value = member(key);
  if (!value || value->isNull()) return std::nullopt;
  if (auto number = numberOf(*value)) return number;
  throw ActionError("'" + std::string(key) + "' must be a number.");
}

bool Arguments::boolean(std::string_view key, bool defaultValue) const {
  const JSONValue* value = member(key);
  if (!value) return defaultValue;
  if (auto flag = value->boolValue()) return *flag;
  if (auto number = value->doubleValue()) return *number != 0;  // NaN counts as true
  // Text that is not one of the accepted words is false, not the default: "maybe" gives false even
  // when defaultValue is true.
  if (const std::string* text = value->asString()) return isTrueWord(*text);
  return defaultValue;
}

// Accepts a list or a lone string and never rejects the input: "a" gives one entry, and ["a", "",
// 3] gives just "a", because empty strings and other types are skipped.
std::vector<std::string> Arguments::stringList(std::string_view key) const {
  std::vector<std::string> list;
  const JSONValue* value = member(key);
  if (!value) return list;
  if (const JSONValue::Array* elements = value->asArray()) {
    for (const JSONValue& element : *elements) {
      if (const std::string* text = element.asString(); text && !text->empty()) list.push_back(*text);
    }
  } else if (const std::string* text = value->asString(); text && !text->empty()) {
    list.push_back(*text);
  }
  return list;
}

// A linear search in which the first of two equal names wins. The pointer refers to the registry's
// own entry, so it must not be used after the list of actions changes.
const AgentAction* ActionRegistry::action(std::string_view named) const {
  for (const AgentAction& candidate : actions_) {
    if (candidate.name == named) return &candidate;
  }
  return nullptr;
}

ActionResult ActionRegistry::run(std::string_view name, const JSONValue::Object& arguments) const {
  const AgentAction* found = action(name);
  if (!found) throw ActionError("Unknown action '" + std::string(name) + "'.");
  if (auto required = found->inputSchema["required"]) {
    if (const JSONValue::Array* keys = required->asArray()) {
      for (const JSONValue& key : *keys) {
        const std::string* text = key.asString();
        if (!text) continue;
        auto it = arguments.find(*text);
        // An explicit null counts as missing, so an action does not meet one in a required
        // argument.
        if (it == arguments.end() || it->second.isNull()) {
          throw ActionError("Missing required argument '" + *text + "' for '" + std::string(name) + "'.");
        }
      }
    }
  }
  return found->run(Arguments(arguments));
}

// Walks action, properties, key and type, and stops with nullopt at the first step that is absent;
// each optional is tested before it is dereferenced.
std::optional<std::string> ActionRegistry::propertyType(std::string_view actionName,
                                                        std::string_view key) const {
  const AgentAction* found = action(actionName);
  if (!found) return std::nullopt;
  auto properties = found->inputSchema["properties"];
  if (!properties) return std::nullopt;
  auto property = (*properties)[key];
  if (!property) return std::nullopt;
  auto type = (*property)["type"];
  return type ? type->stringValue() : std::nullopt;
}

namespace Schema {

JSONValue object(JSONValue::Object properties, const std::vector<std::string>& required) {
  JSONValue::Object schema{{"type", JSONValue("object")}, {"properties", JSONValue(std::move(properties))}};
  // An empty list is left out altogether, and run() then has nothing to check.
  if (!required.empty()) {
    JSONValue::Array names(required.begin(), required.end());
    schema.emplace("required", JSONValue(std::move(names)));
  }
  return JSONValue(std::move(schema));
}

JSONValue string(std::string_view description, const std::optional<std::vector<std::string>>& allowed) {
  JSONValue::Object schema{{"type", JSONValue("string")}, {"description", JSONValue(description)}};
  if (allowed) schema.emplace("enum", JSONValue(JSONValue::Array(allowed->begin(), allowed->end())));
  return JSONValue(std::move(schema));
}

JSONValue number(std::string_view description) { return describedType("number", description); }
JSONValue integer(std::string_view description) { return describedType("integer", description); }
JSONValue boolean(std::string_view description) { return describedType("boolean", description); }

JSONValue array(std::string_view description, JSONValue items) {
  return JSONValue::object({{"type", "array"}, {"description", description}, {"items", std::move(items)}});
}

JSONValue closedObject(JSONValue::Object properties, const std::vector<std::string>& required) {
  // The object returned by object() is a temporary, so its members are copied out within this
  // statement, before the temporary and the pointer into it are gone.
  JSONValue::Object schema = *object(std::move(properties), required).asObject();
  schema.emplace("additionalProperties", false);
  return JSONValue(std::move(schema));
}

// Lets a schema accept null as well: a type of "string" becomes ["string", "null"]. A schema
// without a type comes back unchanged.
JSONValue nullable(const JSONValue& schema) {
  JSONValue::Object widened = schema.objectValue().value_or(JSONValue::Object{});
  auto type = widened.find("type");
  // Only a type written as a single string is widened, so applying this twice does not nest the
  // list or add a second "null".
  if (type != widened.end() && type->second.asString() != nullptr) {
    type->second = JSONValue::array({type->second, "null"});
  }
  return JSONValue(std::move(widened));
}

}  // namespace Schema

}  // namespace solvane
