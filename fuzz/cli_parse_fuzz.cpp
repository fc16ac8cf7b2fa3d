// Feeds arbitrary command lines to the option parser: tokens are separated by NUL bytes, the first
// names the action. Every outcome must be a map or an ActionError/JSONParseError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/action_error.h"
#include "core/agent_cli.h"

namespace {

solvane::ActionRegistry fuzzRegistry() {
  using namespace solvane;
  JSONValue schema = Schema::object(
      {
          {"when", Schema::string("When.")},
          {"count", Schema::number("How many.")},
          {"level", Schema::integer("How high.")},
          {"display", Schema::boolean("Display.")},
          {"tags", JSONValue::object({{"type", "array"}})},
          {"extra", JSONValue::object({{"type", "object"}})},
      },
      {});
  return ActionRegistry({AgentAction{"echo", "Echo", "Echo.", schema, true, false,
                                     [](const Arguments&) { return ActionResult("echoed"); }}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const solvane::ActionRegistry registry = fuzzRegistry();
  std::vector<std::string> tokens(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      tokens.emplace_back();
    } else {
      tokens.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::string action = tokens.front();
  tokens.erase(tokens.begin());
  try {
    solvane::AgentCLI::parseArguments(tokens, action, registry);
  } catch (const solvane::ActionError&) {
  } catch (const solvane::JSONParseError&) {
  }
  return 0;
}
