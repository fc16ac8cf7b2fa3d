/*
 * Checks the default alert rules and their JSON form in both directions. Encoding is checked by
 * round trips and by exact text; decoding by a table of accepted and rejected inputs.
 */
#include "battery/alert_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

TEST(AlertRulesTest, Defaults) {
  AlertRules rules;
  EXPECT_EQ(rules.lowLevels, (std::vector<int64_t>{20, 10}));
  EXPECT_EQ(rules.highLevel, 80);
  EXPECT_EQ(AlertRules::hysteresis, 2);
}

TEST(AlertRulesTest, JSONRoundTrip) {
  // The cases include no limit, no low levels, repeated levels and a limit of 0, which must come
  // back as 0 and not as none.
  const std::vector<AlertRules> cases{AlertRules(), AlertRules({15}, std::nullopt), AlertRules({}, 95),
                                      AlertRules({30, 30, 5}, 0)};
  for (const AlertRules& rules : cases) {
    SCOPED_TRACE(rules.json().jsonLine());
    EXPECT_EQ(AlertRules::fromJSON(rules.json()), rules);
  }
  EXPECT_EQ(AlertRules().json().jsonLine(), R"({"highLevel":80,"lowLevels":[20,10]})");
  // A missing limit is left out of the text, not written as null.
  EXPECT_EQ(AlertRules({15}, std::nullopt).json().jsonLine(), R"({"lowLevels":[15]})");
}

TEST(AlertRulesTest, Decoding) {
  struct Case {
    std::string json;
    std::optional<AlertRules> rules;  // none: a decoding error
  };
  // lowLevels is required, while an absent or null highLevel means no limit and does not bring
  // back the default of 80. Whole numbers written as 20.0 pass; 20.5, 1e300 and strings do not.
  const std::vector<Case> cases{
      {.json = R"({"lowLevels": [15]})", .rules = AlertRules({15}, std::nullopt)},
      {.json = R"({"lowLevels": [], "highLevel": 90})", .rules = AlertRules({}, 90)},
      {.json = R"({"lowLevels": [20, 10], "highLevel": null})", .rules = AlertRules({20, 10}, std::nullopt)},
      {.json = R"({"lowLevels": [20.0]})", .rules = AlertRules({20}, std::nullopt)},
      {.json = R"({"highLevel": 80})", .rules = std::nullopt},
      {.json = R"({"lowLevels": 20})", .rules = std::nullopt},
      {.json = R"({"lowLevels": ["20"]})", .rules = std::nullopt},
      {.json = R"({"lowLevels": [20.5]})", .rules = std::nullopt},
      {.json = R"({"lowLevels": [1e300]})", .rules = std::nullopt},
      {.json = R"({"lowLevels": [20], "highLevel": "80"})", .rules = std::nullopt},
      {.json = R"([20, 10])", .rules = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Parsed outside EXPECT_THROW, so each rejected input must be valid JSON that fromJSON itself
    // turns down.
    JSONValue json = JSONValue::parse(c.json);
    if (c.rules) {
      EXPECT_EQ(AlertRules::fromJSON(json), *c.rules);
    } else {
      EXPECT_THROW(AlertRules::fromJSON(json), AlertRulesDecodingError);
    }
  }
}

}  // namespace
}  // namespace solvane
