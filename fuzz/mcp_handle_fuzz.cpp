// Feeds arbitrary lines to the MCP server over the real actions, whose arguments go through the real
// checks: it must answer or stay silent, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/mcp_server.h"
#include "fuzz/fuzz_actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvane;
  static const MCPServer server("solvane", "1.0.0", VelkActions::instructions(),
                                fuzzing::checkingRegistry(parseISODate("2025-06-18T21:00:00Z").value()));
  server.handle(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
