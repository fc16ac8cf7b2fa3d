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
  // The version print and the MCP server's answers up to its first action read no locale: for them
  // the switch to English, most of what they would do beyond loading the program, waits until the
  // actions are made, before any of them runs. Otherwise the switch comes first, as it drops a
  // trailing English marker from the arguments.
  const std::string_view command = argc == 2 ? argv[1] : "";
  const bool englishWithTheActions = command == "mcp" || command == "--version" || command == "version";
  if (!englishWithTheActions) solvane::AgentCLI::useEnglishForAgents(argc, argv);
  std::vector<std::string> arguments;
  if (argc > 1) arguments.assign(argv + 1, argv + argc);
  return solvane::AgentCLI::main(arguments, std::string(solvane::VelkInfo::serverName),
                                 std::string(solvane::VelkInfo::version),
                                 solvane::VelkActions::instructions(), [&argc, argv, englishWithTheActions] {
                                   if (englishWithTheActions)
                                     solvane::AgentCLI::useEnglishForAgents(argc, argv);
                                   return solvane::VelkActions::registry();
                                 });
}
