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
    SCOPED_TRACE(key);
    EXPECT_EQ(errorOf([&] { args.string(key); }),
              "Missing required string argument '" + std::string(key) + "'.");
    EXPECT_EQ(args.optionalString(key), std::nullopt);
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
      {.name = "number", .value = JSONValue(2.5), .expected = 2.5, .ifPresentError = "", .ifPresent = 2.5},
      {.name = "text with comma and blanks",
       .value = JSONValue(" \t2,5 "),
       .expected = 2.5,
       .ifPresentError = "",
       .ifPresent = 2.5},
      {.name = "thousands comma is a decimal point",
       .value = JSONValue("1,000"),
       .expected = 1.0,
       .ifPresentError = "",
       .ifPresent = 1.0},
      {.name = "sign and exponent",
       .value = JSONValue("-1.5e2"),
       .expected = -150,
       .ifPresentError = "",
       .ifPresent = -150},
      {.name = "plus sign", .value = JSONValue("+4"), .expected = 4, .ifPresentError = "", .ifPresent = 4},
      {.name = "plus minus",
       .value = JSONValue("+-4"),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "trailing line feed",
       .value = JSONValue("2.5\n"),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "partial number",
       .value = JSONValue("12abc"),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "two commas",
       .value = JSONValue("1,2,3"),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "blank text",
       .value = JSONValue("  "),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "empty text",
       .value = JSONValue(""),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "words",
       .value = JSONValue("abc"),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "bool",
       .value = JSONValue(true),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "array",
       .value = JSONValue::array({1}),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "object",
       .value = JSONValue::object({{"a", 1}}),
       .expected = std::nullopt,
       .ifPresentError = notANumber,
       .ifPresent = std::nullopt},
      {.name = "null",
       .value = JSONValue(nullptr),
       .expected = std::nullopt,
       .ifPresentError = "",
       .ifPresent = std::nullopt},
      {.name = "absent",
       .value = std::nullopt,
       .expected = std::nullopt,
       .ifPresentError = "",
       .ifPresent = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Arguments args = c.value ? argumentsWith(*c.value) : Arguments(Object{});
    EXPECT_EQ(args.optionalNumber("k"), c.expected);
    if (c.expected) {
      EXPECT_EQ(args.number("k"), *c.expected);
    } else {
      EXPECT_EQ(errorOf([&] { args.number("k"); }), missing);
    }
    EXPECT_EQ(errorOf([&] { args.numberIfPresent("k"); }), c.ifPresentError);
    if (c.ifPresentError.empty()) {
      EXPECT_EQ(args.numberIfPresent("k"), c.ifPresent);
    }
  }
}

TEST(ArgumentsTest, Bool) {
  struct Case {
    std::optional<JSONValue> value;
    bool withTrue, withFalse;  // results for the defaults true and false
  } cases[] = {
      {.value = std::nullopt, .withTrue = true, .withFalse = false},
      {.value = JSONValue(nullptr), .withTrue = true, .withFalse = false},
      {.value = JSONValue::array({}), .withTrue = true, .withFalse = false},
      {.value = JSONValue::object({}), .withTrue = true, .withFalse = false},
      {.value = JSONValue(false), .withTrue = false, .withFalse = false},
      {.value = JSONValue(true), .withTrue = true, .withFalse = true},
      {.value = JSONValue(0), .withTrue = false, .withFalse = false},
      {.value = JSONValue(-0.0), .withTrue = false, .withFalse = false},
      {.value = JSONValue(2), .withTrue = true, .withFalse = true},
      {.value = JSONValue(std::nan("")), .withTrue = true, .withFalse = true},
      {.value = JSONValue("no"), .withTrue = false, .withFalse = false},
      {.value = JSONValue("Y"), .withTrue = true, .withFalse = true},
      {.value = JSONValue("TRUE"), .withTrue = true, .withFalse = true},
      {.value = JSONValue("1"), .withTrue = true, .withFalse = true},
      {.value = JSONValue(" yes"),
       .withTrue = false,
       .withFalse = false},  // no trimming, and not the default either
      {.value = JSONValue(""), .withTrue = false, .withFalse = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value->jsonLine() : "absent");
    const Arguments args = c.value ? argumentsWith(*c.value) : Arguments(Object{});
    EXPECT_EQ(args.boolean("k", true), c.withTrue);
    EXPECT_EQ(args.boolean("k", false), c.withFalse);
  }
}

TEST(ArgumentsTest, StringList) {
  struct Case {
    std::optional<JSONValue> value;
    std::vector<std::string> expected;
  } cases[] = {
      {.value = JSONValue::array({"a", "", 3, "b", nullptr}), .expected = {"a", "b"}},
      {.value = JSONValue("a"), .expected = {"a"}},
      {.value = JSONValue(""), .expected = {}},
      {.value = JSONValue(3), .expected = {}},
      {.value = std::nullopt, .expected = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value->jsonLine() : "absent");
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
            JSONValue::object(
                {{"type", "object"},
                 {"properties",
                  JSONValue::object(
                      {{"app", JSONValue::object({{"type", "string"}, {"description", "App name"}})}})}}));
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
      {.action = "nope", .arguments = {}, .error = "Unknown action 'nope'."},
      {.action = "Needs_App", .arguments = {}, .error = "Unknown action 'Needs_App'."},
      {.action = "needs_app", .arguments = {}, .error = "Missing required argument 'app' for 'needs_app'."},
      {.action = "needs_app",
       .arguments = {{"app", nullptr}},
       .error = "Missing required argument 'app' for 'needs_app'."},
      {.action = "needs_app", .arguments = {{"app", ""}}, .error = ""},
      {.action = "needs_app",
       .arguments = {{"app", false}, {"extra", 1}},
       .error = ""},  // types are not checked, extra keys pass
      {.action = "odd_required", .arguments = {}, .error = ""},
      {.action = "mixed_required",
       .arguments = {{"7", 1}},
       .error = "Missing required argument 'b' for 'mixed_required'."},
      {.action = "mixed_required", .arguments = {{"b", 0}}, .error = ""},
      {.action = "not_an_object", .arguments = {}, .error = ""},
      {.action = "fails", .arguments = {}, .error = "Nothing to stop."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(errorOf([&] { registry.run(c.action, c.arguments); }), c.error);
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
  const ActionRegistry odd(
      {echoAction("a", JSONValue::object({{"properties", JSONValue::object({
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
                                               return ActionResult(
                                                   std::to_string(static_cast<int>(args.number("n"))));
                                             }}});
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (registry.run("count", {{"n", t * 1000 + i}}).text != std::to_string(t * 1000 + i))
          wrong.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), 1600);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace solvane
