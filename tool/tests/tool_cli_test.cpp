// The solvane command line as a shell user or an agent runs it: usage, version, options of every
// type turned into action arguments, JSON output and every error, with exit status 1 and nothing on
// standard output. Only actions answered without the app, or refused before forwarding, run here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "platform/testing/scratch_folder.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

using test_support::ScratchFolder;
using test_support::ToolRun;

// Runs the built tool as a child process, once per command line, and compares its exit status,
// standard output and standard error with the expected text. Each call of run takes its
// environment from the fixture's scratch folder, so the runs of one test share that folder while
// each test gets a new one. The error tests walk a table of cases through one loop and look
// afterwards for a mailbox inbox in the same folder, which would show that a refused command had
// still been forwarded.
class ToolCLITest : public ::testing::Test {
 protected:
  // The environment is built anew for each call but from the same folder, so whatever one run
  // leaves on disk is there for the next run of the same test.
  ToolRun run(const std::vector<std::string>& arguments) {
    return test_support::runProgram(SOLVANE_TOOL, arguments, test_support::toolEnvironment(root_.path()));
  }

  // GoogleTest constructs a new fixture object for each test, so the inbox checks can't see files
  // left by another test.
  ScratchFolder root_;
};

TEST_F(ToolCLITest, EverySpellingOfUsagePrintsTheActions) {
  ToolRun plain = run({});
  // ASSERT rather than EXPECT: everything below searches this output and would only add failures
  // that follow from this one.
  ASSERT_TRUE(plain.exited);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  const std::string& usage = plain.out;
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with"
  // and anything else gives npos.
  EXPECT_EQ(usage.rfind(
                "solvane \u2014 commands:\n  mcp    run as MCP server (stdio)\n  list   show actions\n\n", 0),
            0u)
      << usage;
  EXPECT_TRUE(usage.ends_with("\n\n  * = changes files. Add --json for JSON output.\n")) << usage;
  // Changing actions carry the star, in registry order.
  size_t at = 0;
  // Each search starts at the previous hit, which is what checks the order. The line breaks on
  // both ends of a needle fix the star as well: "\n  awake_status\n" would not match if that
  // action had one. If a line is missing, at becomes npos and all later searches fail too, so the
  // first failure reported is the one to read.
  for (const char* line : {"\n  keep_awake *\n", "\n  stop_keep_awake *\n", "\n  awake_status\n",
                           "\n  schedule_power *\n", "\n  battery_status\n", "\n  cancel_schedule *\n"}) {
    SCOPED_TRACE(line);
    size_t found = usage.find(line, at);
    EXPECT_NE(found, std::string::npos);
    at = found;
  }
  EXPECT_NE(usage.find("\n      --duration <string>  How long, e.g. \"90m\", \"2h\", \"1h30m\".\n"),
            std::string::npos);
  EXPECT_NE(
      usage.find("\n      --while_pid <integer>  Stay awake while this process ID runs (e.g. a build or "
                 "script).\n"),
      std::string::npos);
  // run comes after the actions, in their style, its options described as keep_awake describes them
  // but for the after-action, which is run's own.
  size_t runLines = usage.find("\n  run *\n      Run a command in this terminal", at);
  // Starting from at, the last action's line, requires run to come after the actions. The position
  // found then serves as the starting point for the checks below.
  EXPECT_NE(runLines, std::string::npos) << usage;
  // keep_awake has a --reason option too, listed earlier in the text, so a search from the
  // beginning could be satisfied by that one instead of run's.
  EXPECT_NE(usage.find("\n      --reason <string>  Short label shown in the system tray", runLines),
            std::string::npos);
  EXPECT_NE(usage.find("\n      --then <string>  sleep or shutdown, with the 1-minute warning, once the "
                       "command has succeeded (exit status 0).",
                       runLines),
            std::string::npos);
  EXPECT_NE(usage.find("\n      --even_on_failure <boolean>  With --then: also when the command fails. "
                       "Ctrl+C still cancels it.\n",
                       runLines),
            std::string::npos);
  // The needle runs on into the hook line, so it also requires that -- is the last entry under run
  // and that hook follows directly.
  EXPECT_NE(
      usage.find("\n      -- <command> [<argument>...]  The command to run, with its arguments.\n  hook ",
                 runLines),
      std::string::npos);
  // The hooks' command comes last, before the footnote.
  EXPECT_NE(
      usage.find("\n  hook [claude-code|codex|gemini-cli] *\n      For an AI client's hooks: reads the hook "
                 "event as JSON on standard input",
                 runLines),
      std::string::npos);
  // Spans the end of the hook text and the start of the footnote, so nothing can be added between
  // them without changing this line.
  EXPECT_NE(usage.find("Prints nothing and always exits 0.\n\n  * = ", runLines), std::string::npos);

  // Comparing with the complete output of the run without arguments lets all the checks above
  // count for these spellings too.
  for (const char* spelling : {"list", "help", "--help", "-h"}) {
    SCOPED_TRACE(spelling);
    ToolRun other = run({spelling});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.out, usage);
    EXPECT_EQ(other.err, "");
  }
}

TEST_F(ToolCLITest, VersionPrintsTheVersionAlone) {
  for (const char* spelling : {"--version", "version"}) {
    SCOPED_TRACE(spelling);
    // The extra argument shows that whatever follows the version word neither changes the output
    // nor causes an error.
    ToolRun version = run({spelling, "ignored"});
    EXPECT_TRUE(version.exited);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "1.0.0\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST_F(ToolCLITest, TheEnglishMarkerTypedByTheUserIsStrippedWithoutARestart) {
  ToolRun version = run({"--version", "-AppleLanguages", "(en)", "-AppleLocale", "en_US"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "1.0.0\n");
  // Only the marker at the very end counts; anywhere else it is an argument like any other.
  ToolRun action = run({"awake_status", "-AppleLanguages", "(en)", "-AppleLocale", "en_US", "x"});
  // The trailing "x" means the marker no longer ends the line, so its pieces stay in as arguments.
  // The first of them has a single dash, is not a --key, and is the one the error names.
  EXPECT_EQ(action.status, 1);
  EXPECT_EQ(action.err, "error: Unexpected argument '-AppleLanguages'. Use --key value.\n");
}

TEST_F(ToolCLITest, JSONOutputComesWithTheFlagAnywhere) {
  ToolRun text = run({"awake_status"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.rfind("Solvane is not keeping the computer awake.\n", 0), 0u) << text.out;

  // Giving the flag twice must act like giving it once, and not leave the second one behind as an
  // unknown option.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"awake_status", "--json"},
                                                                     {"awake_status", "--json", "--json"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ToolRun json = run(arguments);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    JSONValue printed = JSONValue::parse(json.out);
    // Parsing and printing again must reproduce the output byte for byte, so it has to be in
    // prettyJSON's own layout with exactly one line break at the end.
    EXPECT_EQ(printed.prettyJSON() + "\n", json.out);
    // The plain output ends with a line break that the JSON text does not carry, so the last
    // character is cut off before comparing.
    EXPECT_EQ(printed["text"], JSONValue(text.out.substr(0, text.out.size() - 1)));
    EXPECT_EQ((*printed["data"])["orvent_active"], JSONValue(false));
  }
  ToolRun battery = run({"battery_status", "--json"});
  EXPECT_EQ(battery.status, 0);
  // Only the presence of the key is checked, since its value depends on the machine the test runs
  // on.
  EXPECT_TRUE((*JSONValue::parse(battery.out)["data"])["has_battery"].has_value()) << battery.out;
}

// Each option type reaches the action as its JSON type; the action's own checks show what arrived.
// Every case fails, so nothing is forwarded.
TEST_F(ToolCLITest, OptionsAndErrorsOfEveryKind) {
  // The message is the bare sentence; the loop adds the "error: " in front and the line break
  // after it.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Begins with a space because it is appended straight after the full stop of the unknown-option
  // sentence. The names are sorted and spelled with underscores, though dashes are accepted too; a
  // new keep_awake option has to be added here in its place.
  const std::string options =
      " Options: --duration, --keep_display_on, --reason, --stop_below_battery, --then, --until, "
      "--until_downloads_done, --while_agents, --while_app, --while_pid";
  // --json is taken out before values are assigned: "--duration --json 0m" reads 0m, and
  // "--while-pid --json" has no value left. Any other word after a string option is its value,
  // even "--until". A boolean followed by another option stands alone, so "--then sleep" is still
  // read after --keep-display-on. "-1" is taken as a number and refused by the range check, while
  // "2,5" and " 5" fail as numbers. For "nope --x 1" the option is reported, not the unknown
  // action.
  const std::vector<Case> cases = {
      // string
      {.arguments = {"keep_awake", "--duration", "0m"},
       .message = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = {"keep_awake", "--duration", "--until"},
       .message = "Could not read duration '--until'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = {"keep_awake", "--duration", "--json", "0m"},
       .message = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = {"keep_awake", "--json", "--then", "hibernate", "--json"},
       .message = "'then' must be none, sleep or shutdown."},
      // integer, with dashes or underscores in the key
      {.arguments = {"keep_awake", "--stop-below-battery", "96"},
       .message = "stop_below_battery must be 0–95 (0 turns the battery guard off)."},
      {.arguments = {"keep_awake", "--stop_below_battery", "-1"},
       .message = "stop_below_battery must be 0–95 (0 turns the battery guard off)."},
      {.arguments = {"keep_awake", "--while-pid", "2147483647"},
       .message = "while_pid must be a process ID."},
      {.arguments = {"keep_awake", "--while-pid", "2,5"}, .message = "--while_pid must be a number."},
      {.arguments = {"keep_awake", "--while-pid", " 5"}, .message = "--while_pid must be a number."},
      // boolean: alone, before another option, or with a value
      {.arguments = {"keep_awake", "--keep-display-on", "--then", "sleep"},
       .message = "'then: sleep' needs a stop condition (duration, until, while_app, while_pid or "
                  "until_downloads_done)."},
      {.arguments = {"keep_awake", "--until-downloads-done", "y", "--then", "shutdown"},
       .message = "'then: shutdown' needs a stop condition (duration, until, while_app, while_pid or "
                  "until_downloads_done)."},
      {.arguments = {"keep_awake", "--while-agents", "on", "--then", "sleep"},
       .message = "'then: sleep' needs a stop condition (duration, until, while_app, while_pid or "
                  "until_downloads_done)."},
      // JSON-object arguments bypass the option types, not the required keys
      {.arguments = {"keep_awake", R"({"duration":"0m","bogus":1})"},
       .message = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.arguments = {"schedule_power", R"({"at":"1h"})"},
       .message = "Missing required argument 'action' for 'schedule_power'."},
      {.arguments = {"schedule_power", R"({"action":"wake","at":"1h"})", "--json"},
       .message = "Scheduled wake needs Solvane's helper, which is not available in this version."},
      // text the app could not decode never leaves the command line
      {.arguments = {"keep_awake", "--duration", "5m", "--reason", "\xff"},
       .message = "reason must be valid UTF-8 text."},
      {.arguments = {"keep_awake", "--while-app", "Caf\xc3"},
       .message = "while_app must be valid UTF-8 text."},
      // the option errors
      {.arguments = {"keep_awake", "duration", "2h"},
       .message = "Unexpected argument 'duration'. Use --key value."},
      {.arguments = {"keep_awake", "[1]"}, .message = "Unexpected argument '[1]'. Use --key value."},
      {.arguments = {"keep_awake", "--minutes", "5"},
       .message = "Unknown option --minutes for 'keep_awake'." + options},
      {.arguments = {"awake_status", "--verbose"},
       .message = "Unknown option --verbose for 'awake_status'. It takes no options."},
      {.arguments = {"nope", "--x", "1"}, .message = "Unknown option --x for 'nope'. It takes no options."},
      {.arguments = {"keep_awake", "--reason"}, .message = "Missing value for --reason."},
      {.arguments = {"keep_awake", "--while-pid", "--json"}, .message = "Missing value for --while_pid."},
      {.arguments = {"nope"}, .message = "Unknown action 'nope'."},
      {.arguments = {"--json"}, .message = "Unknown action '--json'."},
      {.arguments = {"schedule_power", "--action", "sleep"},
       .message = "Missing required argument 'at' for 'schedule_power'."},
      {.arguments = {"schedule_power", "--action", "sleep", "--at", "soonish"},
       .message = "Could not read time 'soonish'. Use e.g. 23:30, in 45m, 2h."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolRun failed = run(c.arguments);
    std::string shown;
    for (const auto& argument : c.arguments) shown += argument + " ";
    EXPECT_TRUE(failed.exited) << shown;
    EXPECT_EQ(failed.status, 1) << shown;
    EXPECT_EQ(failed.out, "") << shown;
    EXPECT_EQ(failed.err, "error: " + c.message + "\n") << shown;
  }
  // All cases ran on the same folder, so one look after the loop covers every one of them.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "mailbox/inbox"));
}

// run refuses bad options before it starts anything, and a command that cannot start with a shell's
// status for it; either way nothing reaches the mailbox.
TEST_F(ToolCLITest, RunRefusesBeforeStartingAnything) {
  const std::string plain = root_.path() / "notes.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool sees it. A new file gets no execute permission, which leads to the "permission denied"
  // case.
  std::ofstream(plain) << "echo never\n";
  // missing is only a path and is never created; it stands for the 127 case of a command given by
  // its path.
  const std::string text = root_.path() / "text", script = root_.path() / "script",
                    folder = root_.path() / "folder", missing = root_.path() / "missing";
  std::ofstream(text) << "echo never\n";
  // The script exists but its interpreter does not. The system reports both situations with the
  // same "no such file" error, so the expected message has to name the interpreter.
  std::ofstream(script) << "#!/solvane/no/such/sh\necho never\n";
  // Without execute permission, text and script would end in the same refusal as notes.txt and
  // never reach the errors they are made for.
  std::filesystem::permissions(text, std::filesystem::perms::owner_all);
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directory(folder);
  const std::string usage =
      "run [--then sleep|shutdown [--even-on-failure]] [--keep-display-on] [--reason TEXT] -- COMMAND "
      "[ARGS...]";
  // The status differs by case here: 125 when run refuses its own options, 127 when the command
  // isn't found, 126 when it is found but can't be started.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // The reason of 501 characters is one over the limit of 500. --duration is a keep_awake option
  // that run does not share, so it is unknown here. Several refusals put "true" after --, a
  // command that would exit with 0 if it were started after all.
  const std::vector<Case> cases = {
      {.arguments = {"run"}, .status = 125, .message = "Missing command. Use: " + usage},
      {.arguments = {"run", "--then", "sleep", "--"},
       .status = 125,
       .message = "Missing command. Use: " + usage},
      {.arguments = {"run", "make", "all"},
       .status = 125,
       .message = "Unexpected argument 'make'. Put the command after --: " + usage},
      {.arguments = {"run", "--duration", "2h", "--", "true"},
       .status = 125,
       .message = "Unknown option --duration for 'run'. Options: --even_on_failure, --keep_display_on, "
                  "--reason, --then"},
      {.arguments = {"run", "--even-on-failure", "--", "true"},
       .status = 125,
       .message = "--even-on-failure goes with --then."},
      {.arguments = {"run", "--then", "hibernate", "--", "true"},
       .status = 125,
       .message = "--then must be sleep or shutdown."},
      {.arguments = {"run", "--reason"}, .status = 125, .message = "Missing value for --reason."},
      {.arguments = {"run", "--reason", "\xff", "--", "true"},
       .status = 125,
       .message = "reason must be valid UTF-8 text."},
      {.arguments = {"run", "--reason", std::string(501, 'r'), "--", "true"},
       .status = 125,
       .message = "reason is too long (at most 500 characters)."},
      // Every command that cannot start has its sentence, and a shell's status.
      {.arguments = {"run", "--", "solvane-no-such-command"},
       .status = 127,
       .message = "cannot run solvane-no-such-command: command not found."},
      {.arguments = {"run", "--", missing},
       .status = 127,
       .message = "cannot run " + missing + ": there is no such file."},
      {.arguments = {"run", "--", plain},
       .status = 126,
       .message = "cannot run " + plain + ": permission denied (it is not marked executable for you)."},
      {.arguments = {"run", "--", text},
       .status = 126,
       .message = "cannot run " + text + ": it is not an executable program."},
      {.arguments = {"run", "--", script},
       .status = 126,
       .message = "cannot run " + script + ": its interpreter /solvane/no/such/sh was not found."},
      {.arguments = {"run", "--", folder},
       .status = 126,
       .message = "cannot run " + folder + ": it is a folder."},
      {.arguments = {"run", "--", "/dev/null"},
       .status = 126,
       .message = "cannot run /dev/null: it is not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolRun refused = run(c.arguments);
    EXPECT_TRUE(refused.exited);
    EXPECT_EQ(refused.status, c.status);
    // Also shows that the text file was not handed to a shell, as execvp does with a file of
    // unknown format: that would print "never" and exit with 0.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "error: " + c.message + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "mailbox/inbox"));
}

TEST_F(ToolCLITest, BrokenJSONArgumentsAreReportedAsErrors) {
  // The opening brace makes this a JSON-object argument, cut off after the colon; "[1]" in the
  // table above is refused as an unexpected argument instead.
  ToolRun failed = run({"keep_awake", R"({"duration": )"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  // Only the frame of the message is checked, not the wording of the parse error.
  EXPECT_EQ(failed.err.rfind("error: ", 0), 0u) << failed.err;
  EXPECT_TRUE(failed.err.ends_with("\n"));
  // The first line break must be the last character, so the error is a single line. With empty
  // output both sides would equal npos and match, which is why the checks above are needed as
  // well.
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
}

}  // namespace
}  // namespace solvane
