// Solvane's MCP offer beside its tools: the status and the battery as documents a user attaches to a
// prompt, the prompts clients show as slash commands, and the app's icon. The agent command line
// hands it to the server of "mcp".
#ifndef SOLVANE_TOOL_MCP_CATALOG_H_
#define SOLVANE_TOOL_MCP_CATALOG_H_

#include "tool/mcp_server.h"

namespace solvane {

MCPCatalog solvaneCatalog();

}  // namespace solvane

#endif  // SOLVANE_TOOL_MCP_CATALOG_H_
