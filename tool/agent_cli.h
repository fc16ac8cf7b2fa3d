// AgentCLI: the command-line front end of an ActionRegistry, for AI agents and shell users. The tool
// entry calls useEnglishForAgents() and then main() (for the version print and "mcp", when main first
// makes the actions, since nothing before reads a locale), whose result is the exit status: main
// prints the usage or the version, serves MCP for "mcp", runs a command kept awake for "run"
// (tool/agent_cli_run.h), or runs one action with options from the command line. Everything printed here is
// English.
//
// English is set in place, in the one process image: the user's locale and languages are remembered in
// PALLIS_USER_LOCALE and PALLIS_USER_LANGS, then ICU switches to en_US and the C library to English
// before anything reads them. The environment otherwise stays the user's, so the app the tool starts
// speaks the user's language.
#ifndef SOLVANE_TOOL_AGENT_CLI_H_
#define SOLVANE_TOOL_AGENT_CLI_H_

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>

#include "core/agent_action.h"
#include "core/json_value.h"
#include "platform/process_image.h"

namespace solvane {

namespace AgentCLI {

// The English marker of a re-executed image (the macOS build restarts itself with it appended, in this
// order); a process started with it drops it.
inline const std::array<std::string_view, 4> kEnglishMarker = {"-AppleLanguages", "(en)", "-AppleLocale",
                                                               "en_US"};

// True when arguments (program name first) has more than four elements and ends with the marker.
bool endsWithEnglishMarker(const std::vector<std::string>& arguments);

// Makes this process run in English, without replacing its image. With the marker at the end of argv
// it removes the marker (argc shrinks by four, argv[argc] becomes null); otherwise it first records
// the user's locale and languages, each only when not already set.
void useEnglishForAgents(int& argc, char** argv, platform::ProcessImage& image = platform::processImage());

// The whole command line, arguments without the program name. Returns the exit status: 0 or 1, or
// for "run" the command's own.
// Output goes to out, "error: " lines to err; "mcp" serves in and out until in ends.
int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions, const ActionRegistry& registry, std::istream& in,
         std::ostream& out, std::ostream& err);
// The same over the process's standard streams, with the registry made only when a command uses it:
// the version print starts nothing of the actions, and "mcp" makes them on the first request that
// needs them.
int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions, const std::function<ActionRegistry()>& makeRegistry);

// Turns option tokens ("--key value" pairs typed by the action's schema, or one JSON object) into
// the argument object of action. Throws ActionError or JSONParseError with the user-facing message.
JSONValue::Object parseArguments(const std::vector<std::string>& tokens, const std::string& action,
                                 const ActionRegistry& registry);

void printUsage(const std::string& serverName, const ActionRegistry& registry, std::ostream& out);
void printUsage(const std::string& serverName, const ActionRegistry& registry);

}  // namespace AgentCLI

// The user's own locale inside the English process: PALLIS_USER_LOCALE when set, else the
// process's current locale.
icu::Locale pallisUserLocale();
// The user's preferred languages: PALLIS_USER_LANGS split at "," without empty pieces when set,
// else the process's preferred languages.
std::vector<std::string> pallisUserLanguages();

}  // namespace solvane

#endif  // SOLVANE_TOOL_AGENT_CLI_H_
