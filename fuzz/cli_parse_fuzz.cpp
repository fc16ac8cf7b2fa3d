// Feeds arbitrary command lines to the option parser over the real actions' schemas: tokens are
// separated by NUL bytes, the first names the action. Every outcome must be an argument object or an
// ActionError/JSONParseError; an object is then run through the real argument checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/agent_cli.h"
#include "fuzz/fuzz_actions.h"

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
  try {
    registry.run(action, AgentCLI::parseArguments(tokens, action, registry));
  } catch (const ActionError&) {
  } catch (const JSONParseError&) {
  }
  return 0;
}
