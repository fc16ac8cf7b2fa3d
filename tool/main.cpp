// solvane: the command-line tool that lives in the app bundle beside the Solvane app. It serves the
// engine's agent actions to AI agents, as an MCP server ("solvane mcp") or one action per call, and
// never keeps the machine awake itself: the changing actions go to the running app through the
// mailbox. Everything it does lives in this folder's library and the engine; this is only the entry.
#include <string>
#include <string_view>
#include <vector>

#include "engine/velk_actions.h"
#include "engine/velk_info.h"
#include "platform/private_files.h"
#include "tool/agent_cli.h"
#include "tool/agent_hook.h"

int main(int argc, char** argv) {
  solvane::platform::makeNewFilesPrivate();
  // An AI client's hook waits on us: nothing it does not need, not even the switch to English.
  if (argc > 1 && std::string_view(argv[1]) == "hook") {
    return solvane::AgentHook::run({argv + 2, argv + argc}, solvane::AgentHook::defaultServices());
  }
  // May restart the process once, in English; the second image returns here with the marker gone.
  solvane::AgentCLI::useEnglishForAgents(argc, argv);
  std::vector<std::string> arguments;
  if (argc > 1) arguments.assign(argv + 1, argv + argc);
  return solvane::AgentCLI::main(arguments, std::string(solvane::VelkInfo::serverName),
                                 std::string(solvane::VelkInfo::version),
                                 solvane::VelkActions::instructions(), solvane::VelkActions::registry);
}
