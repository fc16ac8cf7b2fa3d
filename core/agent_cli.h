// AgentCLI: the command-line front end of an ActionRegistry, for AI agents and shell users. The tool
// entry calls useEnglishForAgents() first and then main(), whose result is the exit status: main
// prints the usage or the version, serves MCP for "mcp", or runs one action with options from the
// command line. Everything printed here is English.
//
// English comes from one re-execution: the first image remembers the user's locale and languages in
// PALLIS_USER_LOCALE and PALLIS_USER_LANGS, then restarts itself with the English marker appended;
// the second image finds the marker, strips it and switches ICU and the C library to en_US.
#ifndef SOLVANE_CORE_AGENT_CLI_H_
#define SOLVANE_CORE_AGENT_CLI_H_

#include <array>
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

// Appended to the arguments of the re-executed image, in this order.
inline const std::array<std::string_view, 4> kEnglishMarker = {"-AppleLanguages", "(en)", "-AppleLocale",
                                                               "en_US"};

// True when arguments (program name first) has more than four elements and ends with the marker.
bool endsWithEnglishMarker(const std::vector<std::string>& arguments);

// Makes the process run in English. With the marker at the end of argv it removes the marker
// (argc shrinks by four, argv[argc] becomes null), switches to English and returns. Otherwise it
// records the user's locale and languages and replaces the process image with itself plus the
// marker; only when that fails does it switch this process to English and return.
void useEnglishForAgents(int& argc, char** argv, platform::ProcessImage& image = platform::processImage());

// The whole command line, arguments without the program name. Returns the exit status, 0 or 1.
// Output goes to out, "error: " lines to err; "mcp" serves in and out until in ends.
int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions, const ActionRegistry& registry, std::istream& in,
         std::ostream& out, std::ostream& err);
// The same over the process's standard streams.
int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions, const ActionRegistry& registry);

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

#endif  // SOLVANE_CORE_AGENT_CLI_H_
