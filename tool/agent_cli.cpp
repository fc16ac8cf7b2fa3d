#include "tool/agent_cli.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iostream>
#include <utility>

#include "core/action_error.h"
#include "engine/velk_info.h"
#include "platform/ascii_text.h"
#include "platform/user_folders.h"
#include "tool/agent_cli_run.h"
#include "tool/agent_hook.h"
#include "tool/mcp_catalog.h"
#include "tool/mcp_server.h"

namespace solvane {

namespace {

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

// The whole text as a float: no surrounding blanks, no decimal comma.
std::optional<double> wholeNumber(std::string_view text) {
  if (text.starts_with("+") && !text.starts_with("+-") && !text.starts_with("++")) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void useEnglish(platform::ProcessImage& image) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  image.useEnglishLocale();
}

// The schema's properties of action, or null when it has none to offer.
const JSONValue::Object* schemaProperties(const ActionRegistry& registry, const std::string& action) {
  const AgentAction* found = registry.action(action);
  if (found == nullptr) return nullptr;
  const JSONValue::Object* schema = found->inputSchema.asObject();
  if (schema == nullptr) return nullptr;
  auto properties = schema->find("properties");
  return properties == schema->end() ? nullptr : properties->second.asObject();
}

ActionError unknownOption(const std::string& key, const std::string& action, const ActionRegistry& registry) {
  std::string message = "Unknown option --" + key + " for '" + action + "'.";
  const JSONValue::Object* properties = schemaProperties(registry, action);
  if (properties == nullptr || properties->empty()) return ActionError(message + " It takes no options.");
  // The object's keys are already in ascending code-unit order.
  std::vector<std::string> names;
  for (const auto& [name, schema] : *properties) names.push_back("--" + name);
  return ActionError(message + " Options: " + joined(names, ", "));
}

bool isVersionCommand(std::string_view command) { return command == "--version" || command == "version"; }

int serveMCP(const MCPServer& server, std::istream& in, std::ostream& out) {
  if (&in == &std::cin && &out == &std::cout) {
    server.runStdio();
  } else {
    server.serve(in, out);
  }
  return 0;
}

}  // namespace

namespace AgentCLI {

bool endsWithEnglishMarker(const std::vector<std::string>& arguments) {
  if (arguments.size() <= kEnglishMarker.size()) return false;
  return std::equal(kEnglishMarker.begin(), kEnglishMarker.end(), arguments.end() - kEnglishMarker.size());
}

void useEnglishForAgents(int& argc, char** argv, platform::ProcessImage& image) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (endsWithEnglishMarker(arguments)) {
    argc -= static_cast<int>(kEnglishMarker.size());
    argv[argc] = nullptr;
  } else {
    // Before the switch below, while ICU and the environment still give the user's own.
    image.setEnvironmentIfUnset("PALLIS_USER_LOCALE", icu::Locale::getDefault().getName());
    image.setEnvironmentIfUnset("PALLIS_USER_LANGS", joined(platform::preferredLanguages(), ","));
  }
  useEnglish(image);
}

int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions, const ActionRegistry& registry, std::istream& in,
         std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    printUsage(serverName, registry, out);
    return 0;
  }
  const std::string& command = arguments.front();
  if (command == "mcp") {
    return serveMCP(MCPServer(serverName, version, instructions, registry, solvaneCatalog()), in, out);
  }
  if (command == "list" || command == "help" || command == "--help" || command == "-h") {
    printUsage(serverName, registry, out);
    return 0;
  }
  if (isVersionCommand(command)) {
    out << version << '\n';
    return 0;
  }

  if (command == "hook")
    return AgentHook::run({arguments.begin() + 1, arguments.end()}, AgentHook::defaultServices());
  // Before the option handling of actions: everything after "--" belongs to the command.
  if (command == "run") return runCommand({arguments.begin() + 1, arguments.end()}, registry, err);

  std::vector<std::string> rest;
  bool json = false;
  for (auto token = arguments.begin() + 1; token != arguments.end(); ++token) {
    if (*token == "--json") {
      json = true;
    } else {
      rest.push_back(*token);
    }
  }
  ActionResult result("");
  try {
    result = registry.run(command, parseArguments(rest, command, registry));
  } catch (const std::exception& failure) {
    err << "error: " << failure.what() << '\n';
    return 1;
  }
  if (json) {
    out << JSONValue::object({{"text", result.text}, {"data", result.data.value_or(nullptr)}}).prettyJSON()
        << '\n';
  } else {
    out << result.text << '\n';
  }
  out.flush();
  return 0;
}

int main(const std::vector<std::string>& arguments, const std::string& serverName, const std::string& version,
         const std::optional<std::string>& instructions,
         const std::function<ActionRegistry()>& makeRegistry) {
  if (!arguments.empty() && isVersionCommand(arguments.front())) {
    std::cout << version << '\n';
    return 0;
  }
  if (!arguments.empty() && arguments.front() == "mcp") {
    return serveMCP(MCPServer(serverName, version, instructions, makeRegistry, solvaneCatalog()), std::cin,
                    std::cout);
  }
  return main(arguments, serverName, version, instructions, makeRegistry(), std::cin, std::cout, std::cerr);
}

JSONValue::Object parseArguments(const std::vector<std::string>& tokens, const std::string& action,
                                 const ActionRegistry& registry) {
  if (tokens.size() == 1 && tokens.front().starts_with("{")) {
    JSONValue value = JSONValue::parse(tokens.front());
    const JSONValue::Object* object = value.asObject();
    if (object == nullptr) throw ActionError("JSON arguments must be an object.");
    return *object;
  }

  JSONValue::Object options;
  size_t i = 0;
  while (i < tokens.size()) {
    const std::string& token = tokens[i];
    if (!token.starts_with("--")) throw ActionError("Unexpected argument '" + token + "'. Use --key value.");
    std::string key = token.substr(2);
    std::replace(key.begin(), key.end(), '-', '_');
    std::optional<std::string> type = registry.propertyType(action, key);
    if (!type) throw unknownOption(key, action, registry);

    if (*type == "boolean") {
      if (i + 1 == tokens.size() || tokens[i + 1].starts_with("--")) {
        options.insert_or_assign(key, true);
        i += 1;
      } else {
        std::string word = platform::asciiLower(tokens[i + 1]);
        options.insert_or_assign(key, word == "1" || word == "true" || word == "yes");
        i += 2;
      }
      continue;
    }
    if (i + 1 == tokens.size()) throw ActionError("Missing value for --" + key + ".");
    const std::string& value = tokens[i + 1];
    i += 2;
    // The app could not read a command carrying broken text, so it never leaves the command line.
    auto requireText = [&key](const std::string& text) {
      if (!isValidUtf8(text)) throw ActionError(key + " must be valid UTF-8 text.");
    };
    if (*type == "number" || *type == "integer") {
      std::optional<double> number = wholeNumber(value);
      if (!number) throw ActionError("--" + key + " must be a number.");
      options.insert_or_assign(key, *number);
    } else if (*type == "array") {
      if (value.starts_with("[")) {
        options.insert_or_assign(key, JSONValue::parse(value));
        continue;
      }
      JSONValue::Array collected;
      if (auto stored = options.find(key); stored != options.end()) {
        if (const JSONValue::Array* earlier = stored->second.asArray()) collected = *earlier;
      }
      requireText(value);
      collected.emplace_back(value);
      while (i < tokens.size() && !tokens[i].starts_with("--")) {
        requireText(tokens[i]);
        collected.emplace_back(tokens[i++]);
      }
      options.insert_or_assign(key, std::move(collected));
    } else if (*type == "object") {
      options.insert_or_assign(key, JSONValue::parse(value));
    } else {
      requireText(value);
      options.insert_or_assign(key, value);
    }
  }
  return options;
}

void printUsage(const std::string& serverName, const ActionRegistry& registry, std::ostream& out) {
  out << serverName << " \u2014 commands:\n"
      << "  mcp    run as MCP server (stdio)\n"
      << "  list   show actions\n"
      << "\n";
  for (const AgentAction& action : registry.actions()) {
    out << "  " << action.name << (action.readOnly ? "" : " *") << '\n';
    out << "      " << action.description << '\n';
    const JSONValue::Object* schema = action.inputSchema.asObject();
    if (schema == nullptr) continue;
    auto properties = schema->find("properties");
    if (properties == schema->end() || properties->second.asObject() == nullptr) continue;
    for (const auto& [name, property] : *properties->second.asObject()) {
      std::optional<JSONValue> type = property["type"];
      std::optional<JSONValue> description = property["description"];
      const std::string* typeText = type ? type->asString() : nullptr;
      const std::string* descriptionText = description ? description->asString() : nullptr;
      out << "      --" << name << " <" << (typeText != nullptr ? *typeText : "value") << ">  "
          << (descriptionText != nullptr ? *descriptionText : "") << '\n';
    }
  }
  printRunUsage(registry, out);
  // Hooks reach the app's leases, which only the real actions serve.
  if (registry.action(VelkActionName::keepAwake) != nullptr) AgentHook::printUsage(out);
  out << "\n"
      << "  * = changes files. Add --json for JSON output.\n";
}

void printUsage(const std::string& serverName, const ActionRegistry& registry) {
  printUsage(serverName, registry, std::cout);
}

}  // namespace AgentCLI

icu::Locale pallisUserLocale() {
  if (auto identifier = platform::environment("PALLIS_USER_LOCALE")) return icu::Locale(identifier->c_str());
  return icu::Locale::getDefault();
}

std::vector<std::string> pallisUserLanguages() {
  auto value = platform::environment("PALLIS_USER_LANGS");
  if (!value) return platform::preferredLanguages();
  std::vector<std::string> languages;
  size_t start = 0;
  while (start <= value->size()) {
    size_t end = value->find(',', start);
    if (end == std::string::npos) end = value->size();
    if (end > start) languages.push_back(value->substr(start, end - start));
    start = end + 1;
  }
  return languages;
}

}  // namespace solvane
