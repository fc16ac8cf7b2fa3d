// Feeds arbitrary lines to the MCP server: it must answer or stay silent, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/action_error.h"
#include "core/mcp_server.h"

namespace {

solvane::ActionRegistry fuzzRegistry() {
  using namespace solvane;
  return ActionRegistry({
      AgentAction{"echo", "Echo", "Answers with its arguments.",
                  Schema::object({{"when", Schema::string("When.")}, {"count", Schema::number("How many.")}}, {"when"}),
                  true, false,
                  [](const Arguments& arguments) {
                    arguments.optionalNumber("count");
                    return ActionResult(arguments.string("when"), JSONValue(arguments.raw()));
                  }},
      AgentAction{"fail", "Fail", "Always fails.", Schema::object({}, {}), false, true,
                  [](const Arguments&) -> ActionResult { throw ActionError("That time is in the past."); }},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const solvane::MCPServer server("fuzz", "0", std::string("Fuzzing."), fuzzRegistry());
  server.handle(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
