#include "core/agent_action.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace solvane {
namespace {

using Object = JSONValue::Object;

// The ActionError message of a call, or "" when it does not throw.
template <typename F>
std::string errorOf(F&& call) {
  try {
    call();
  } catch (const ActionError& error) {
    return error.message();
  }
  return "";
}

Arguments argumentsWith(JSONValue value) { return Arguments(Object{{"k", std::move(value)}}); }

TEST(ArgumentsTest, StringAccessors) {
  const Arguments args(Object{{"s", ""}, {"n", 3}, {"z", nullptr}});
  EXPECT_EQ(args.string("s"), "");
  EXPECT_EQ(args.optionalString("s"), "");
  for (const char* key : {"n", "z", "absent"}) {
    EXPECT_EQ(errorOf([&] { args.string(key); }), "Missing required string argument '" + std::string(key) + "'.");
    EXPECT_EQ(args.optionalString(key), std::nullopt) << key;
  }
}

TEST(ArgumentsTest, Numbers) {
  const std::string missing = "Missing required number argument 'k'.";
  const std::string notANumber = "'k' must be a number.";
  struct Case {
    const char* name;
    std::optional<JSONValue> value;  // none: the key is absent
    std::optional<double> expected;  // number / optionalNumber
    std::string ifPresentError;      // "" when numberIfPresent answers
    std::optional<double> ifPresent;
  } cases[] = {
      {"number", JSONValue(2.5), 2.5, "", 2.5},
      {"text with comma and blanks", JSONValue(" \t2,5 "), 2.5, "", 2.5},
      {"thousands comma is a decimal point", JSONValue("1,000"), 1.0, "", 1.0},
      {"sign and exponent", JSONValue("-1.5e2"), -150, "", -150},
      {"plus sign", JSONValue("+4"), 4, "", 4},
      {"plus minus", JSONValue("+-4"), std::nullopt, notANumber, std::nullopt},
      {"trailing line feed", JSONValue("2.5\n"), std::nullopt, notANumber, std::nullopt},
      {"partial number", JSONValue("12abc"), std::nullopt, notANumber, std::nullopt},
      {"two commas", JSONValue("1,2,3"), std::nullopt, notANumber, std::nullopt},
      {"blank text", JSONValue("  "), std::nullopt, notANumber, std::nullopt},
      {"empty text", JSONValue(""), std::nullopt, notANumber, std::nullopt},
      {"words", JSONValue("abc"), std::nullopt, notANumber, std::nullopt},
      {"bool", JSONValue(true), std::nullopt, notANumber, std::nullopt},
      {"array", JSONValue::array({1}), std::nullopt, notANumber, std::nullopt},
      {"object", JSONValue::object({{"a", 1}}), std::nullopt, notANumber, std::nullopt},
      {"null", JSONValue(nullptr), std::nullopt, "", std::nullopt},
      {"absent", std::nullopt, std::nullopt, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const Arguments args = c.value ? argumentsWith(*c.value) : Arguments(Object{});
    EXPECT_EQ(args.optionalNumber("k"), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(args.number("k"), *c.expected) << c.name;
    } else {
      EXPECT_EQ(errorOf([&] { args.number("k"); }), missing) << c.name;
    }
    EXPECT_EQ(errorOf([&] { args.numberIfPresent("k"); }), c.ifPresentError) << c.name;
    if (c.ifPresentError.empty()) {
      EXPECT_EQ(args.numberIfPresent("k"), c.ifPresent) << c.name;
    }
  }
}

TEST(ArgumentsTest, Bool) {
  struct Case {
    std::optional<JSONValue> value;
    bool withTrue, withFalse;  // results for the defaults true and false
  } cases[] = {
      {std::nullopt, true, false},
      {JSONValue(nullptr), true, false},
      {JSONValue::array({}), true, false},
      {JSONValue::object({}), true, false},
      {JSONValue(false), false, false},
      {JSONValue(true), true, true},
      {JSONValue(0), false, false},
      {JSONValue(-0.0), false, false},
      {JSONValue(2), true, true},
      {JSONValue(std::nan("")), true, true},
      {JSONValue("no"), false, false},
      {JSONValue("Y"), true, true},
      {JSONValue("TRUE"), true, true},
      {JSONValue("1"), true, true},
      {JSONValue(" yes"), false, false},  // no trimming, and not the default either
      {JSONValue(""), false, false},
  };
  for (const auto& c : cases) {
    const Arguments args = c.value ? argumentsWith(*c.value) : Arguments(Object{});
    const std::string shown = c.value ? c.value->jsonLine() : "absent";
    EXPECT_EQ(args.boolean("k", true), c.withTrue) << shown;
    EXPECT_EQ(args.boolean("k", false), c.withFalse) << shown;
  }
}

TEST(ArgumentsTest, StringList) {
  struct Case {
    std::optional<JSONValue> value;
    std::vector<std::string> expected;
  } cases[] = {
      {JSONValue::array({"a", "", 3, "b", nullptr}), {"a", "b"}},
      {JSONValue("a"), {"a"}},
      {JSONValue(""), {}},
      {JSONValue(3), {}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const Arguments args = c.value ? argumentsWith(*c.value) : Arguments(Object{});
    EXPECT_EQ(args.stringList("k"), c.expected);
  }
}

TEST(ArgumentsTest, AccessorsLeaveRawUntouched) {
  const Object raw{{"n", " 2,5 "}, {"b", "yes"}, {"l", JSONValue::array({"", "x"})}};
  const Arguments args(raw);
  args.number("n");
  args.boolean("b", false);
  args.stringList("l");
  EXPECT_EQ(args.raw(), raw);
}

TEST(SchemaTest, Builders) {
  EXPECT_EQ(Schema::object({{"app", Schema::string("App name")}}),
            JSONValue::object({{"type", "object"},
                               {"properties", JSONValue::object({{"app", JSONValue::object({{"type", "string"},
                                                                                             {"description", "App name"}})}})}}));
  EXPECT_EQ(Schema::object({}, {"b", "a"})["required"], JSONValue::array({"b", "a"}));
  EXPECT_EQ(Schema::object({})["required"], std::nullopt);
  EXPECT_EQ(Schema::string("d", std::vector<std::string>{})["enum"], JSONValue::array({}));
  EXPECT_EQ(Schema::string("d", std::vector<std::string>{"sleep", "shutdown"})["enum"],
            JSONValue::array({"sleep", "shutdown"}));
  EXPECT_EQ(Schema::string("d")["enum"], std::nullopt);
  EXPECT_EQ(Schema::number("n"), JSONValue::object({{"type", "number"}, {"description", "n"}}));
  EXPECT_EQ(Schema::integer("i"), JSONValue::object({{"type", "integer"}, {"description", "i"}}));
  EXPECT_EQ(Schema::boolean("b"), JSONValue::object({{"type", "boolean"}, {"description", "b"}}));
}

AgentAction echoAction(std::string name, JSONValue schema, std::string answer = "ran") {
  return AgentAction{
      .name = std::move(name),
      .title = "Title",
      .description = "Description",
      .inputSchema = std::move(schema),
      .readOnly = true,
      .run = [answer](const Arguments& args) { return ActionResult(answer, JSONValue(args.raw())); }};
}

class ActionRegistryTest : public ::testing::Test {
 protected:
  ActionRegistry registry{{
      echoAction(
          "needs_app",
          Schema::object({{"app", Schema::string("App")}, {"minutes", Schema::number("Minutes")}}, {"app"})),
      echoAction("odd_required", JSONValue::object({{"required", "app"}})),
      echoAction("mixed_required", JSONValue::object({{"required", JSONValue::array({7, "b"})}})),
      echoAction("not_an_object", JSONValue("schema")),
      echoAction("twin", Schema::object({}), "first"),
      echoAction("twin", Schema::object({}), "second"),
      AgentAction{.name = "fails",
                  .title = "Fails",
                  .description = "",
                  .inputSchema = Schema::object({}),
                  .destructive = true,
                  .run = [](const Arguments&) -> ActionResult { throw ActionError("Nothing to stop."); }},
  }};
};

TEST_F(ActionRegistryTest, RequiredKeys) {
  struct Case {
    const char* action;
    Object arguments;
    std::string error;  // "" when the action runs
  } cases[] = {
      {"nope", {}, "Unknown action 'nope'."},
      {"Needs_App", {}, "Unknown action 'Needs_App'."},
      {"needs_app", {}, "Missing required argument 'app' for 'needs_app'."},
      {"needs_app", {{"app", nullptr}}, "Missing required argument 'app' for 'needs_app'."},
      {"needs_app", {{"app", ""}}, ""},
      {"needs_app", {{"app", false}, {"extra", 1}}, ""},  // types are not checked, extra keys pass
      {"odd_required", {}, ""},
      {"mixed_required", {{"7", 1}}, "Missing required argument 'b' for 'mixed_required'."},
      {"mixed_required", {{"b", 0}}, ""},
      {"not_an_object", {}, ""},
      {"fails", {}, "Nothing to stop."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { registry.run(c.action, c.arguments); }), c.error) << c.action;
  }
  const ActionResult result = registry.run("needs_app", {{"app", "Xcode"}, {"extra", JSONValue::array({1})}});
  EXPECT_EQ(result.text, "ran");
  EXPECT_EQ(result.data, JSONValue(Object{{"app", "Xcode"}, {"extra", JSONValue::array({1})}}));
}

TEST_F(ActionRegistryTest, LookupKeepsOrderAndFindsTheFirst) {
  ASSERT_EQ(registry.actions().size(), 7u);
  EXPECT_EQ(registry.actions()[4].name, "twin");
  EXPECT_EQ(registry.action("twin"), &registry.actions()[4]);
  EXPECT_EQ(registry.run("twin", {}).text, "first");
  EXPECT_EQ(registry.action("missing"), nullptr);
}

TEST_F(ActionRegistryTest, PropertyType) {
  EXPECT_EQ(registry.propertyType("needs_app", "app"), "string");
  EXPECT_EQ(registry.propertyType("needs_app", "minutes"), "number");
  EXPECT_EQ(registry.propertyType("needs_app", "other"), std::nullopt);
  EXPECT_EQ(registry.propertyType("missing", "app"), std::nullopt);
  EXPECT_EQ(registry.propertyType("not_an_object", "app"), std::nullopt);
  const ActionRegistry odd({echoAction("a", JSONValue::object({{"properties", JSONValue::object({
                                                                    {"n", JSONValue::object({{"type", 5}})},
                                                                    {"s", "string"},
                                                                })}})),
                            echoAction("b", JSONValue::object({{"properties", JSONValue::array({})}}))});
  EXPECT_EQ(odd.propertyType("a", "n"), std::nullopt);
  EXPECT_EQ(odd.propertyType("a", "s"), std::nullopt);
  EXPECT_EQ(odd.propertyType("b", "n"), std::nullopt);
}

TEST(ActionRegistryConcurrencyTest, SharedRegistryRunsFromManyThreads) {
  std::atomic<int> calls{0};
  const ActionRegistry registry({AgentAction{.name = "count",
                                             .title = "Count",
                                             .description = "",
                                             .inputSchema = Schema::object({}, {"n"}),
                                             .run = [&calls](const Arguments& args) {
                                               calls.fetch_add(1);
                                               return ActionResult(std::to_string(static_cast<int>(args.number("n"))));
                                             }}});
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (registry.run("count", {{"n", t * 1000 + i}}).text != std::to_string(t * 1000 + i)) wrong.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), 1600);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace solvane
