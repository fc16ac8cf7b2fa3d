/*
 * Converts the alert rules to JSON and back. Decoding throws AlertRulesDecodingError on the first
 * thing of the wrong shape, so a caller gets complete rules or none. Levels keep their order and
 * duplicates, and their range is not checked.
 */
#include "battery/alert_rules.h"

#include <cmath>
#include <string>

namespace solvane {

namespace {

// A whole number that fits in 64 bits; 2.5 or "3" is not a level.
std::optional<int64_t> integerOf(const JSONValue& value) {
  std::optional<double> number = value.doubleValue();
  // 80.0 equals its truncated value and passes; 2.5 becomes 2 and is refused.
  if (!number || std::trunc(*number) != *number) return std::nullopt;
  return value.intValue();
}

}  // namespace

JSONValue AlertRules::json() const {
  JSONValue::Array levels;
  levels.reserve(lowLevels.size());
  for (int64_t level : lowLevels) levels.emplace_back(static_cast<long long>(level));
  JSONValue::Object members{{"lowLevels", JSONValue(std::move(levels))}};
  if (highLevel) members.emplace("highLevel", JSONValue(static_cast<long long>(*highLevel)));
  return JSONValue(std::move(members));
}

AlertRules AlertRules::fromJSON(const JSONValue& json) {
  if (!json.asObject()) throw AlertRulesDecodingError("Battery alert rules must be a JSON object.");
  std::optional<JSONValue> levels = json["lowLevels"];
  if (!levels) throw AlertRulesDecodingError("Battery alert rules lack \"lowLevels\".");
  const JSONValue::Array* elements = levels->asArray();
  if (!elements) throw AlertRulesDecodingError("\"lowLevels\" must be an array of integers.");
  // Both members are emptied explicitly: from the defaults, a stored [15] would decode as 20, 10,
  // 15, and a missing "highLevel" as 80.
  AlertRules rules({}, std::nullopt);
  for (const JSONValue& element : *elements) {
    std::optional<int64_t> level = integerOf(element);
    if (!level) throw AlertRulesDecodingError("\"lowLevels\" must be an array of integers.");
    rules.lowLevels.push_back(*level);
  }
  if (std::optional<JSONValue> high = json["highLevel"]) {
    // An explicit null is how an encoder that writes optionals spells "absent".
    if (!high->isNull()) {
      rules.highLevel = integerOf(*high);
      // A value that is present but no integer is an error, not an absent level.
      if (!rules.highLevel) throw AlertRulesDecodingError("\"highLevel\" must be an integer.");
    }
  }
  return rules;
}

}  // namespace solvane
