// Feeds arbitrary command lines to the option parser over the real actions' schemas: tokens are
// separated by NUL bytes, the first names the action. Every outcome must be an argument object or an
// ActionError/JSONParseError; an object is then run through the real argument checks. The tool's
// "run" is fed the same way: what its own parser accepts must pass keep_awake's checks, with the
// command's default reason, as the process the command would be (this one stands in for it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/velk_info.h"
#include "fuzz/fuzz_actions.h"
#include "platform/process_signal.h"
#include "tool/agent_cli.h"
#include "tool/agent_cli_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvane;
  static const ActionRegistry registry = fuzzing::checkingRegistry(fuzzing::fixedNow());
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
  if (action == "run") {
    AgentCLI::RunRequest request;
    try {
      request = AgentCLI::parseRun(tokens);
    } catch (const ActionError&) {
      return 0;
    }
    try {
      registry.run(VelkActionName::keepAwake,
                   AgentCLI::keepAwakeArguments(request, platform::ownProcessID()));
    } catch (const ActionError& failure) {
      fuzzing::fault("keep_awake refused what run accepted", failure.what());
    }
    return 0;
  }
  try {
    registry.run(action, AgentCLI::parseArguments(tokens, action, registry));
  } catch (const ActionError&) {
  } catch (const JSONParseError&) {
  }
  return 0;
}
