#include "tool/agent_cli_run.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "core/action_error.h"
#include "core/date.h"
#include "engine/mailbox.h"
#include "engine/velk_client.h"
#include "engine/velk_info.h"
#include "platform/ascii_text.h"
#include "platform/process_signal.h"
#include "platform/terminal_command.h"

namespace solvane::AgentCLI {

namespace {

constexpr const char* kSynopsis =
    "run [--then sleep|shutdown [--even-on-failure]] [--keep-display-on] [--reason TEXT] -- COMMAND "
    "[ARGS...]";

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

// The beginning of a line that says the after-action does not come.
std::string notDoing(PowerAction then) {
  return then == PowerAction::shutdown ? "Not shutting the computer down: "
                                       : "Not putting the computer to sleep: ";
}

void checkReason(const std::string& reason) {
  if (!isValidUtf8(reason)) throw ActionError("reason must be valid UTF-8 text.");
  checkActionTextLength("reason", reason);
}

}  // namespace

RunRequest parseRun(const std::vector<std::string>& tokens) {
  RunRequest request;
  bool thenGiven = false, evenOnFailureGiven = false;
  size_t i = 0;
  while (i < tokens.size() && tokens[i] != "--") {
    const std::string& token = tokens[i];
    if (!token.starts_with("--")) {
      throw ActionError("Unexpected argument '" + token + "'. Put the command after --: " + kSynopsis);
    }
    std::string key = token.substr(2);
    std::replace(key.begin(), key.end(), '-', '_');
    if (key == "keep_display_on" || key == "even_on_failure") {
      // The actions' rule for a boolean: a value is optional, and only a word that says yes is true.
      bool on = true;
      if (i + 1 < tokens.size() && !tokens[i + 1].starts_with("--")) {
        std::string word = platform::asciiLower(tokens[i + 1]);
        on = word == "1" || word == "true" || word == "yes";
        i += 2;
      } else {
        i += 1;
      }
      if (key == "keep_display_on") {
        request.keepAwake.insert_or_assign(key, on);
      } else {
        request.evenOnFailure = on;
        evenOnFailureGiven = true;
      }
      continue;
    }
    if (key != "then" && key != "reason") {
      throw ActionError("Unknown option --" + key +
                        " for 'run'. Options: --even_on_failure, --keep_display_on, --reason, --then");
    }
    if (i + 1 == tokens.size()) throw ActionError("Missing value for --" + key + ".");
    const std::string& value = tokens[i + 1];
    if (key == "then") {
      // As keep_awake reads it: without regard to case.
      std::optional<PowerAction> then = power_action::fromRawValue(platform::asciiLower(value));
      if (!then) throw ActionError("--then must be sleep or shutdown.");
      request.then = *then;
      thenGiven = true;
    } else {
      checkReason(value);
      request.keepAwake.insert_or_assign(key, value);
    }
    i += 2;
  }
  if (evenOnFailureGiven && !thenGiven) throw ActionError("--even-on-failure goes with --then.");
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

RunServices defaultRunServices() {
  return {
      .runningSession = []() -> std::optional<std::string> {
        try {
          const std::optional<AwakeState> state = Mailbox{Mailbox::defaultBase()}.loadState();
          // A state file that no running app writes any more holds no session.
          if (!state || !state->session || !state->appPID || !platform::nullSignalSucceeds(*state->appPID)) {
            return std::nullopt;
          }
          return state->session->summary(currentDate());
        } catch (...) {
          // Only a line on the terminal depends on it.
          return std::nullopt;
        }
      },
      .tellApp =
          [](std::string_view name, const JSONValue::Object& arguments) {
            VelkClient(Mailbox{Mailbox::defaultBase()}, VelkClient::defaultTimeout)
                .send(std::string(name), arguments);
          },
  };
}

std::string startFailure(const std::string& program, const platform::CommandNotStarted& failure) {
  using Problem = platform::CommandStartProblem;
  std::string why;
  switch (failure.problem()) {
    case Problem::notFound:
      why = "command not found";
      break;
    case Problem::noSuchFile:
      why = "there is no such file";
      break;
    case Problem::folder:
      why = "it is a folder";
      break;
    case Problem::notRegularFile:
      why = "it is not a file";
      break;
    case Problem::notExecutable:
      why = "permission denied (it is not marked executable for you)";
      break;
    case Problem::notProgram:
      why = "it is not an executable program";
      break;
    case Problem::interpreterNotFound:
      why = failure.interpreter().empty() ? std::string("a program it needs to start is missing")
                                          : "its interpreter " + failure.interpreter() + " was not found";
      break;
    case Problem::other:
      why = failureReason(failure.code());
      break;
  }
  return "cannot run " + program + ": " + why;
}

std::optional<std::string> afterActionRefusal(PowerAction then, bool evenOnFailure,
                                              const platform::CommandEnding& ending) {
  if (then == PowerAction::none) return std::nullopt;
  const bool interrupted = ending.toldToStop || ending.signal == SIGINT || ending.signal == SIGQUIT;
  const bool failed = ending.status != 0;
  if (!interrupted && (!failed || evenOnFailure)) return std::nullopt;
  std::string why;
  if (ending.signal) {
    why = "the command was ended by " + platform::signalDescription(*ending.signal);
  } else if (ending.toldToStop) {
    why = "the run was interrupted by " + platform::signalDescription(*ending.toldToStop);
  } else {
    why = "the command exited with status " + std::to_string(ending.status);
  }
  return notDoing(then) + why + ".";
}

int runCommand(const std::vector<std::string>& tokens, const ActionRegistry& registry, std::ostream& err,
               const RunServices& services) {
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
  } catch (const platform::CommandNotStarted& failure) {
    err << "error: " << startFailure(request.command.front(), failure) << ".\n";
    const bool missing = failure.problem() == platform::CommandStartProblem::notFound ||
                         failure.problem() == platform::CommandStartProblem::noSuchFile;
    return missing ? kRunCommandNotFound : kRunNotExecutable;
  }

  bool keptAwake = false;
  try {
    const std::optional<std::string> replaced = services.runningSession();
    // Its reply is for agents; the terminal belongs to the command.
    registry.run(VelkActionName::keepAwake, keepAwakeArguments(request, command->pid()));
    keptAwake = true;
    if (replaced) err << "Replacing the running session: " << oneLine(*replaced) << '\n';
  } catch (const std::exception& failure) {
    err << "warning: Not keeping the computer awake while this runs: " << oneLine(failure.what()) << '\n';
  }
  err.flush();
  const int32_t pid = command->pid();
  const platform::CommandEnding ending = command->wait();
  command.reset();

  if (std::optional<std::string> refusal = afterActionRefusal(request.then, request.evenOnFailure, ending)) {
    err << *refusal << '\n';
  } else if (keptAwake && request.then != PowerAction::none) {
    try {
      services.tellApp(VelkCommandName::commandDone,
                       {{"while_pid", static_cast<double>(pid)},
                        {"then", std::string(power_action::rawValue(request.then))}});
    } catch (const std::exception& failure) {
      err << "warning: " << notDoing(request.then) << oneLine(failure.what()) << '\n';
    }
  }
  err.flush();
  return ending.status;
}

void printRunUsage(const ActionRegistry& registry, std::ostream& out) {
  const AgentAction* keepAwake = registry.action(VelkActionName::keepAwake);
  if (keepAwake == nullptr) return;
  out << "  run *\n"
      << "      Run a command in this terminal and keep the computer awake while it runs (keep_awake "
         "with while_pid); exits with the command's status. The reason defaults to the command line.\n";
  auto option = [&](const char* name) {
    std::optional<JSONValue> properties = keepAwake->inputSchema["properties"];
    std::optional<JSONValue> property = properties ? (*properties)[name] : std::nullopt;
    std::optional<JSONValue> type = property ? (*property)["type"] : std::nullopt;
    std::optional<JSONValue> description = property ? (*property)["description"] : std::nullopt;
    const std::string* typeText = type ? type->asString() : nullptr;
    const std::string* descriptionText = description ? description->asString() : nullptr;
    out << "      --" << name << " <" << (typeText != nullptr ? *typeText : "value") << ">  "
        << (descriptionText != nullptr ? *descriptionText : "") << '\n';
  };
  option("keep_display_on");
  option("reason");
  out << "      --then <string>  sleep or shutdown, with the 1-minute warning, once the command has "
         "succeeded (exit status 0). A command that fails, or that a signal or Ctrl+C ends, leaves the "
         "computer as it is.\n"
      << "      --even_on_failure <boolean>  With --then: also when the command fails. Ctrl+C still "
         "cancels it.\n"
      << "      -- <command> [<argument>...]  The command to run, with its arguments.\n";
}

}  // namespace solvane::AgentCLI
