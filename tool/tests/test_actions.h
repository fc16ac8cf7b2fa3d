// A small registry for the front-end tests: one read-only action with an option of every type, one
// that always fails (and declares the data it never gets to return), one without options and one
// whose data is not an object.
#ifndef SOLVANE_TOOL_TESTS_TEST_ACTIONS_H_
#define SOLVANE_TOOL_TESTS_TEST_ACTIONS_H_

#include "core/action_error.h"
#include "core/agent_action.h"
#include "core/json_value.h"

namespace solvane::test_support {

// "echo" answers "echoed" with the received argument object as its data.
inline ActionRegistry testRegistry() {
  JSONValue echoSchema = Schema::object(
      {
          {"when", Schema::string("When to do it.")},
          {"count", Schema::number("How many.")},
          {"level", Schema::integer("How high.")},
          {"display", Schema::boolean("Keep the display on.")},
          {"tags", JSONValue::object({{"type", "array"}, {"description", "Labels."}})},
          {"extra", JSONValue::object({{"type", "object"}})},
          {"odd", JSONValue("not a schema")},
      },
      {"when"});
  return ActionRegistry({
      AgentAction{
          .name = "echo",
          .title = "Echo",
          .description = "Answers with its arguments.",
          .inputSchema = echoSchema,
          .readOnly = true,
          .run =
              [](const Arguments& arguments) { return ActionResult("echoed", JSONValue(arguments.raw())); }},
      AgentAction{
          .name = "fail",
          .title = "Fail",
          .description = "Always fails.",
          .inputSchema = Schema::object({}, {}),
          .outputSchema = Schema::closedObject({{"at", Schema::string("When.")}}, {"at"}),
          .destructive = true,
          .idempotent = true,
          .run = [](const Arguments&) -> ActionResult { throw ActionError("That time is in the past."); }},
      AgentAction{.name = "plain",
                  .title = "Plain",
                  .description = "Takes nothing.",
                  .inputSchema = JSONValue::object({{"type", "object"}}),
                  .run = [](const Arguments&) { return ActionResult("done"); }},
      AgentAction{.name = "listy",
                  .title = "Listy",
                  .description = "Answers with a list.",
                  .inputSchema = Schema::object({}, {}),
                  .readOnly = true,
                  .run = [](const Arguments&) { return ActionResult("listed", JSONValue::array({1, 2})); }},
  });
}

}  // namespace solvane::test_support

#endif  // SOLVANE_TOOL_TESTS_TEST_ACTIONS_H_
