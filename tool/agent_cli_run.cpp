#include "tool/agent_cli_run.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "core/action_error.h"
#include "engine/velk_info.h"
#include "platform/ascii_text.h"
#include "platform/terminal_command.h"

namespace solvane::AgentCLI {

namespace {

constexpr const char* kSynopsis =
    "run [--then sleep|shutdown] [--keep-display-on] [--reason TEXT] -- COMMAND [ARGS...]";

// A word as a shell user would type it: bare when nothing in it is special to the shell.
std::string shellQuoted(const std::string& word) {
  auto plain = [](unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./-_").find(static_cast<char>(c)) != std::string_view::npos;
  };
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void checkReason(const std::string& reason) {
  if (!isValidUtf8(reason)) throw ActionError("reason must be valid UTF-8 text.");
  checkActionTextLength("reason", reason);
}

}  // namespace

RunRequest parseRun(const std::vector<std::string>& tokens) {
  RunRequest request;
  size_t i = 0;
  while (i < tokens.size() && tokens[i] != "--") {
    const std::string& token = tokens[i];
    if (!token.starts_with("--")) {
      throw ActionError("Unexpected argument '" + token + "'. Put the command after --: " + kSynopsis);
    }
    std::string key = token.substr(2);
    std::replace(key.begin(), key.end(), '-', '_');
    if (key == "keep_display_on") {
      // The actions' rule for a boolean: a value is optional, and only a word that says yes is true.
      if (i + 1 < tokens.size() && !tokens[i + 1].starts_with("--")) {
        std::string word = platform::asciiLower(tokens[i + 1]);
        request.keepAwake.insert_or_assign(key, word == "1" || word == "true" || word == "yes");
        i += 2;
      } else {
        request.keepAwake.insert_or_assign(key, true);
        i += 1;
      }
      continue;
    }
    if (key != "then" && key != "reason") {
      throw ActionError("Unknown option --" + key +
                        " for 'run'. Options: --keep_display_on, --reason, --then");
    }
    if (i + 1 == tokens.size()) throw ActionError("Missing value for --" + key + ".");
    const std::string& value = tokens[i + 1];
    if (key == "then") {
      std::string word = platform::asciiLower(value);
      if (word != "sleep" && word != "shutdown" && word != "none") {
        throw ActionError("--then must be sleep or shutdown.");
      }
    } else {
      checkReason(value);
    }
    request.keepAwake.insert_or_assign(key, value);
    i += 2;
  }
  if (i + 1 >= tokens.size()) throw ActionError("Missing command. Use: " + std::string(kSynopsis));
  request.command.assign(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end());
  return request;
}

std::string commandReason(const std::vector<std::string>& command) {
  // Only the beginning is kept, so a long argument list is not read any further: this many bytes hold
  // more characters than the limit.
  const size_t enough = 4 * (kRunReasonCharacters + 1);
  std::string line;
  for (const std::string& word : command) {
    if (!line.empty()) line += ' ';
    line += shellQuoted(word);
    if (line.size() > enough) break;
  }
  const bool cut = line.size() > enough;
  if (cut) line.resize(enough);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(line);
  for (int32_t i = 0; i < text.length(); ++i) {
    if (u_iscntrl(text.charAt(i))) text.setCharAt(i, u' ');
  }
  const auto limit = static_cast<int32_t>(kRunReasonCharacters);
  std::string result;
  if (!cut && text.countChar32() <= limit) return text.toUTF8String(result);

  // Whole user-perceived characters, leaving one place for the ellipsis.
  int32_t keep = 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status)) {
    characters->setText(text);
    for (int32_t end = characters->next();
         end != icu::BreakIterator::DONE && text.countChar32(0, end) < limit; end = characters->next()) {
      keep = end;
    }
  }
  text.tempSubString(0, keep).trim().toUTF8String(result);
  return result + "\u2026";
}

JSONValue::Object keepAwakeArguments(const RunRequest& request, int32_t pid) {
  JSONValue::Object arguments = request.keepAwake;
  arguments.insert_or_assign("while_pid", static_cast<double>(pid));
  if (!arguments.contains("reason")) arguments.insert_or_assign("reason", commandReason(request.command));
  return arguments;
}

int runCommand(const std::vector<std::string>& tokens, const ActionRegistry& registry, std::ostream& err) {
  RunRequest request;
  try {
    request = parseRun(tokens);
  } catch (const std::exception& failure) {
    err << "error: " << failure.what() << '\n';
    return kRunRefused;
  }

  std::optional<platform::TerminalCommand> command;
  try {
    command.emplace(request.command);
  } catch (const std::system_error& failure) {
    bool missing = failure.code() == std::errc::no_such_file_or_directory;
    err << "error: Could not run '" << request.command.front()
        << "': " << (missing ? std::string("command not found") : failureReason(failure.code())) << ".\n";
    return missing ? kRunCommandNotFound : kRunNotExecutable;
  }

  try {
    // Its reply is for agents; the terminal belongs to the command.
    registry.run(VelkActionName::keepAwake, keepAwakeArguments(request, command->pid()));
  } catch (const std::exception& failure) {
    err << "warning: Not keeping the computer awake while this runs: " << oneLine(failure.what()) << '\n';
    err.flush();
  }
  return command->wait();
}

void printRunUsage(const ActionRegistry& registry, std::ostream& out) {
  const AgentAction* keepAwake = registry.action(VelkActionName::keepAwake);
  if (keepAwake == nullptr) return;
  out << "  run *\n"
      << "      Run a command in this terminal and keep the computer awake while it runs (keep_awake "
         "with while_pid); exits with the command's status. The reason defaults to the command line.\n";
  for (const char* name : {"keep_display_on", "reason", "then"}) {
    std::optional<JSONValue> properties = keepAwake->inputSchema["properties"];
    std::optional<JSONValue> property = properties ? (*properties)[name] : std::nullopt;
    std::optional<JSONValue> type = property ? (*property)["type"] : std::nullopt;
    std::optional<JSONValue> description = property ? (*property)["description"] : std::nullopt;
    const std::string* typeText = type ? type->asString() : nullptr;
    const std::string* descriptionText = description ? description->asString() : nullptr;
    out << "      --" << name << " <" << (typeText != nullptr ? *typeText : "value") << ">  "
        << (descriptionText != nullptr ? *descriptionText : "") << '\n';
  }
  out << "      -- <command> [<argument>...]  The command to run, with its arguments.\n";
}

}  // namespace solvane::AgentCLI
