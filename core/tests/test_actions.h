// A small registry for the front-end tests: one read-only action with an option of every type, one
// that always fails, one without options and one whose data is not an object.
#ifndef SOLVANE_CORE_TESTS_TEST_ACTIONS_H_
#define SOLVANE_CORE_TESTS_TEST_ACTIONS_H_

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
      AgentAction{"echo", "Echo", "Answers with its arguments.", echoSchema, true, false,
                  [](const Arguments& arguments) {
                    return ActionResult("echoed", JSONValue(arguments.raw()));
                  }},
      AgentAction{"fail", "Fail", "Always fails.", Schema::object({}, {}), false, true,
                  [](const Arguments&) -> ActionResult { throw ActionError("That time is in the past."); }},
      AgentAction{"plain", "Plain", "Takes nothing.", JSONValue::object({{"type", "object"}}), false, false,
                  [](const Arguments&) { return ActionResult("done"); }},
      AgentAction{"listy", "Listy", "Answers with a list.", Schema::object({}, {}), true, false,
                  [](const Arguments&) { return ActionResult("listed", JSONValue::array({1, 2})); }},
  });
}

}  // namespace solvane::test_support

#endif  // SOLVANE_CORE_TESTS_TEST_ACTIONS_H_
