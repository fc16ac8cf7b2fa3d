// Feeds arbitrary lines to the MCP server over the real actions, whose arguments go through the real
// checks, with the resources and prompts of the newer revisions: it must answer or stay silent, never
// crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/velk_info.h"
#include "fuzz/fuzz_actions.h"
#include "tool/mcp_catalog.h"
#include "tool/mcp_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvane;
  static const MCPServer server(std::string(VelkInfo::serverName), std::string(VelkInfo::version),
                                VelkActions::instructions(), fuzzing::checkingRegistry(fuzzing::fixedNow()),
                                solvaneCatalog());
  server.handle(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
