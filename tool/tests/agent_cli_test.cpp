/*
 * Drives the agent command line from its argument list to its output, mostly through runCLI, which
 * gives AgentCLI::main string streams and the shared test registry and returns the status and both
 * outputs. Option parsing is also tested directly through parseArguments, where the type of an
 * exception can be seen before main turns it into an "error: " line. The last tests cover what
 * surrounds a command: when the registry is made, how the process is switched to English, and how
 * the user's own locale and languages are read back. Those touch process-wide state, namely
 * standard output, the default ICU locale and environment variables.
 */
#include "tool/agent_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "platform/testing/fake_process_image.h"
#include "platform/testing/scoped_environment.h"
#include "platform/user_folders.h"
#include "tool/tests/test_actions.h"

namespace solvane {
namespace {

// What one run leaves behind. Both outputs are kept apart, so a test can show that results go only
// to out and failures only to err.
struct CLIRun {
  int status;
  std::string out;
  std::string err;
};

// Runs main once with a fresh registry. The arguments start after the program's name. The fixed
// name, version and instructions ("solvane", "1.2.3", "Hints.") reappear in the expected texts
// below, so changing them here breaks those. With the default input a command that reads finds the
// end at once.
CLIRun runCLI(std::vector<std::string> arguments, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = AgentCLI::main(arguments, "solvane", "1.2.3", std::string("Hints."),
                              test_support::testRegistry(), in, out, err);
  return {status, out.str(), err.str()};
}

// No arguments at all counts as asking for help: it prints to standard output with status 0, not
// as an error. Options are listed by name, but actions are not sorted: "plain" stands before
// "listy". An option without a description still gets the two blanks after its type, so the blanks
// at those line ends matter.
TEST(AgentCLITest, EverySpellingOfUsagePrintsTheSameLines) {
  const std::string usage =
      "solvane \u2014 commands:\n"
      "  mcp    run as MCP server (stdio)\n"
      "  list   show actions\n"
      "\n"
      "  echo\n"
      "      Answers with its arguments.\n"
      "      --count <number>  How many.\n"
      "      --display <boolean>  Keep the display on.\n"
      "      --extra <object>  \n"
      "      --level <integer>  How high.\n"
      "      --odd <value>  \n"
      "      --tags <array>  Labels.\n"
      "      --when <string>  When to do it.\n"
      "  fail *\n"
      "      Always fails.\n"
      "  plain *\n"
      "      Takes nothing.\n"
      "  listy\n"
      "      Answers with a list.\n"
      "\n"
      "  * = changes files. Add --json for JSON output.\n";
  for (auto arguments : std::vector<std::vector<std::string>>{{}, {"list"}, {"help"}, {"--help"}, {"-h"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    CLIRun run = runCLI(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, usage);
    EXPECT_EQ(run.err, "");
  }
}

// Whatever follows the version command is ignored rather than refused, and the program's name is
// not printed, so a script can use the line as it is.
TEST(AgentCLITest, VersionPrintsTheVersionAlone) {
  for (const char* spelling : {"version", "--version"}) {
    SCOPED_TRACE(spelling);
    CLIRun run = runCLI({spelling, "ignored"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1.2.3\n");
    EXPECT_EQ(run.err, "");
  }
}

// Covers the whole path from the command line to the server: each input line gives one output
// line, and the end of input ends the run with status 0. The "initialize" here asks for no
// version, so the answer falls back to 2025-06-18, which offers tools alone and no icons. The word
// after "mcp" is ignored.
TEST(AgentCLITest, McpServesTheStreamsUntilInputEnds) {
  CLIRun run =
      runCLI({"mcp", "extra"}, "{\"id\":1,\"method\":\"initialize\"}\n{\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{\"listChanged\":false}},"
            "\"instructions\":\"Hints.\",\"protocolVersion\":\"2025-06-18\","
            "\"serverInfo\":{\"name\":\"solvane\",\"version\":\"1.2.3\"}}}\n"
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(run.err, "");
}

// The option's type in the action's schema decides how many tokens it takes and how they are read;
// these cases pin that down type by type, using the options of "echo".
TEST(AgentCLITest, ParsesOptionsOfEveryType) {
  struct Case {
    std::vector<std::string> tokens;
    JSONValue expected;
  };
  using Object = JSONValue::Object;
  // A string takes the next token whatever it looks like, so "--when --count" gives the text
  // "--count". A boolean takes the next token only if it does not start with "--"; "true", "yes"
  // and "1" in any case mean true, and other words such as "y" or "on" mean false. An array always
  // takes its first token, then more until one starts with "--", and repeating the option appends.
  // A token that opens with "[" is read as JSON and its elements are added, while "7" stays text.
  const Case cases[] = {
      {.tokens = {}, .expected = Object{}},
      {.tokens = {"--when", "2h"}, .expected = Object{{"when", "2h"}}},
      {.tokens = {"--when", "--count"}, .expected = Object{{"when", "--count"}}},
      {.tokens = {"--when", "a", "--when", "b"}, .expected = Object{{"when", "b"}}},
      {.tokens = {"--count", "2.5"}, .expected = Object{{"count", 2.5}}},
      {.tokens = {"--count", "-3"}, .expected = Object{{"count", -3}}},
      {.tokens = {"--count", "1e3"}, .expected = Object{{"count", 1000}}},
      {.tokens = {"--level", "1.5"}, .expected = Object{{"level", 1.5}}},
      {.tokens = {"--display"}, .expected = Object{{"display", true}}},
      {.tokens = {"--display", "--when", "x"}, .expected = Object{{"display", true}, {"when", "x"}}},
      {.tokens = {"--display", "Yes"}, .expected = Object{{"display", true}}},
      {.tokens = {"--display", "TRUE"}, .expected = Object{{"display", true}}},
      {.tokens = {"--display", "1"}, .expected = Object{{"display", true}}},
      {.tokens = {"--display", "y"}, .expected = Object{{"display", false}}},
      {.tokens = {"--display", "on"}, .expected = Object{{"display", false}}},
      {.tokens = {"--tags", "a", "b", "c", "--count", "1"},
       .expected = Object{{"tags", JSONValue::array({"a", "b", "c"})}, {"count", 1}}},
      {.tokens = {"--tags", "a", "b", "--count", "1", "--tags", "c"},
       .expected = Object{{"tags", JSONValue::array({"a", "b", "c"})}, {"count", 1}}},
      {.tokens = {"--tags", "--x"}, .expected = Object{{"tags", JSONValue::array({"--x"})}}},
      {.tokens = {"--tags", "[1,\"x\"]"}, .expected = Object{{"tags", JSONValue::array({1, "x"})}}},
      {.tokens = {"--tags", "[1]", "--tags", "z"}, .expected = Object{{"tags", JSONValue::array({1, "z"})}}},
      {.tokens = {"--tags", "7"}, .expected = Object{{"tags", JSONValue::array({"7"})}}},
      {.tokens = {"--extra", "{\"a\":[true]}"},
       .expected = Object{{"extra", JSONValue::object({{"a", JSONValue::array({true})}})}}},
      {.tokens = {"--extra", "3"}, .expected = Object{{"extra", 3}}},
      {.tokens = {"{\"anything\": [1], \"when\": null}"},
       .expected = Object{{"anything", JSONValue::array({1})}, {"when", nullptr}}},
  };
  // One registry serves all the cases, since parsing only looks up the action's schema in it and
  // runs nothing.
  ActionRegistry registry = test_support::testRegistry();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens));
    // The first case has no tokens, so tokens[0] may not be read without this check.
    std::string shown = c.tokens.empty() ? "(none)" : c.tokens[0];
    // Catching here lets the remaining cases run after one throws; otherwise the first exception
    // would end the whole test.
    try {
      // Wrapped in a JSONValue so that it compares with the expected value as a whole: a surplus
      // or missing key fails just as a wrong value does.
      JSONValue parsed(AgentCLI::parseArguments(c.tokens, "echo", registry));
      EXPECT_EQ(parsed, c.expected) << shown << " gave " << parsed.jsonLine();
    } catch (const std::exception& failure) {
      ADD_FAILURE() << shown << ": " << failure.what();
    }
  }
}

// A key is normalised before it is looked up, so "--stop-below 20" and "--stop_below 20" both give
// {"stop_below": 20}. The property has to be declared with the underscore for either to match.
TEST(AgentCLITest, DashesInAKeyBecomeUnderscores) {
  ActionRegistry registry(
      {AgentAction{.name = "a",
                   .title = "A",
                   .description = "",
                   .inputSchema = Schema::object({{"stop_below", Schema::number("")}}, {}),
                   .readOnly = true,
                   .run = [](const Arguments&) { return ActionResult(""); }}});
  for (const char* key : {"--stop-below", "--stop_below"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(JSONValue(AgentCLI::parseArguments({key, "20"}, "a", registry)),
              JSONValue::object({{"stop_below", 20}}));
  }
}

// Two kinds of failure are told apart. ActionError carries our own wording, compared in full,
// while JSONParseError comes from the JSON reader, whose wording is not fixed here.
TEST(AgentCLITest, ParseErrorsHaveTheirMessages) {
  struct Case {
    std::string action;
    std::vector<std::string> tokens;
    // Empty when a JSONParseError is expected. An ActionError cannot pass for it, as its text
    // would have to be empty too.
    std::string message;
  };
  // The list comes sorted by name and ends without a full stop, unlike the message for an action
  // that has no options.
  const std::string echoOptions = " Options: --count, --display, --extra, --level, --odd, --tags, --when";
  // A token starting with "{" is read as the whole argument object only when it stands alone; with
  // another token beside it, it is an unexpected argument. Option names are matched with regard to
  // case and reported after normalising, so "--x-y" is named as "--x_y". An unknown action is
  // treated like one without options, because reporting the action itself is left to a later step.
  // Numbers must fill the whole token: blanks around them, a decimal comma or an empty text are
  // refused rather than read in part.
  const Case cases[] = {
      {.action = "echo", .tokens = {"[1]"}, .message = "Unexpected argument '[1]'. Use --key value."},
      {.action = "echo",
       .tokens = {"{\"a\":1}", "--when"},
       .message = "Unexpected argument '{\"a\":1}'. Use --key value."},
      {.action = "echo", .tokens = {"when", "2h"}, .message = "Unexpected argument 'when'. Use --key value."},
      {.action = "echo", .tokens = {"-w", "2h"}, .message = "Unexpected argument '-w'. Use --key value."},
      {.action = "echo",
       .tokens = {"--when", "2h", "extra"},
       .message = "Unexpected argument 'extra'. Use --key value."},
      {.action = "echo", .tokens = {"--nope"}, .message = "Unknown option --nope for 'echo'." + echoOptions},
      {.action = "echo",
       .tokens = {"--odd", "x"},
       .message = "Unknown option --odd for 'echo'." + echoOptions},
      {.action = "echo", .tokens = {"--"}, .message = "Unknown option -- for 'echo'." + echoOptions},
      {.action = "echo",
       .tokens = {"--WHEN", "x"},
       .message = "Unknown option --WHEN for 'echo'." + echoOptions},
      {.action = "plain",
       .tokens = {"--x", "1"},
       .message = "Unknown option --x for 'plain'. It takes no options."},
      {.action = "fail",
       .tokens = {"--x-y"},
       .message = "Unknown option --x_y for 'fail'. It takes no options."},
      {.action = "nope", .tokens = {"--x"}, .message = "Unknown option --x for 'nope'. It takes no options."},
      {.action = "echo", .tokens = {"--when"}, .message = "Missing value for --when."},
      {.action = "echo", .tokens = {"--count"}, .message = "Missing value for --count."},
      {.action = "echo", .tokens = {"--tags"}, .message = "Missing value for --tags."},
      {.action = "echo", .tokens = {"--count", "2,5"}, .message = "--count must be a number."},
      {.action = "echo", .tokens = {"--count", " 2"}, .message = "--count must be a number."},
      {.action = "echo", .tokens = {"--count", "2 "}, .message = "--count must be a number."},
      {.action = "echo", .tokens = {"--count", ""}, .message = "--count must be a number."},
      {.action = "echo", .tokens = {"--level", "ten"}, .message = "--level must be a number."},
      // Text the app could not read back: a stray byte, a surrogate, an overlong form, in a string
      // or in any element of an array.
      {.action = "echo", .tokens = {"--when", "2h\xff"}, .message = "when must be valid UTF-8 text."},
      {.action = "echo", .tokens = {"--when", "\xed\xa0\x80"}, .message = "when must be valid UTF-8 text."},
      {.action = "echo", .tokens = {"--tags", "a", "\xc0\xaf"}, .message = "tags must be valid UTF-8 text."},
      {.action = "echo", .tokens = {"--tags", "\xe2\x82"}, .message = "tags must be valid UTF-8 text."},
      {.action = "echo", .tokens = {"{\"a\""}, .message = ""},  // the reader's own description
      {.action = "echo", .tokens = {"--extra", "{"}, .message = ""},
      {.action = "echo", .tokens = {"--tags", "[1"}, .message = ""},
      {.action = "echo", .tokens = {"{}x"}, .message = ""},
  };
  ActionRegistry registry = test_support::testRegistry();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens));
    try {
      // The result is of no interest; getting past this call means that the bad input was
      // accepted.
      AgentCLI::parseArguments(c.tokens, c.action, registry);
      ADD_FAILURE() << "no error for " << c.tokens[0];
    } catch (const ActionError& failure) {
      // The expected side is a std::string, so this compares the texts and not two pointers.
      EXPECT_EQ(failure.what(), c.message) << c.tokens[0];
    } catch (const JSONParseError& failure) {
      // Fails when the reader's error turns up in a case that expected our own message.
      EXPECT_EQ(c.message, "") << c.tokens[0];
      EXPECT_STRNE(failure.what(), "");
    }
  }
  // JSON that is not an object.
  for (const char* token : {"{", "{}}"}) {
    SCOPED_TRACE(token);
    // "{" ends too early, and "{}}" holds a complete object followed by a stray brace. The second
    // must fail as well, or trailing text would be dropped silently.
    EXPECT_THROW(AgentCLI::parseArguments({token}, "echo", registry), JSONParseError);
  }
}

// The action's text is "done"; the line feed is added when it is printed.
TEST(AgentCLITest, RunsOneActionAndPrintsItsText) {
  CLIRun run = runCLI({"plain"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "done\n");
  EXPECT_EQ(run.err, "");
}

// "--json" is taken out before the options are parsed, wherever it stands and however often. That
// is why "--when --json 2h" still gives "2h" to --when, although a string option otherwise takes
// any next token.
TEST(AgentCLITest, JsonOutputMayStandAnywhere) {
  // "echo" returns its arguments as data, so this also shows that "--json" did not reach the
  // action as an argument.
  JSONValue expected = JSONValue::object({{"text", "echoed"}, {"data", JSONValue::object({{"when", "2h"}})}});
  for (auto arguments : std::vector<std::vector<std::string>>{{"echo", "--json", "--when", "2h"},
                                                              {"echo", "--when", "--json", "2h"},
                                                              {"echo", "--when", "2h", "--json", "--json"},
                                                              {"echo", "--json", "{\"when\":\"2h\"}"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    CLIRun run = runCLI(arguments);
    EXPECT_EQ(run.status, 0);
    // Every list here has at least three elements, so indexes 1 and 2 exist; a shorter case would
    // need another message.
    EXPECT_EQ(run.out, expected.prettyJSON() + "\n") << arguments[1] << arguments[2];
    EXPECT_EQ(run.err, "");
  }
  // Without data the member is null, and it comes first.
  CLIRun plain = runCLI({"plain", "--json"});
  EXPECT_EQ(plain.out, JSONValue::object({{"text", "done"}, {"data", nullptr}}).prettyJSON() + "\n");
  // The members are written in order of their names, not in the order they were given above.
  EXPECT_LT(plain.out.find("\"data\""), plain.out.find("\"text\""));
}

// Standard output must stay empty on failure, so that a caller reading results from it never takes
// an error for one. The error stays plain text even with "--json".
TEST(AgentCLITest, FailuresGoToStandardErrorWithStatusOne) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty when the text is the JSON reader's own; then only the shape of the line is checked.
    std::string err;
  };
  // The order of the checks shows here. Options are parsed before the action is looked up, so
  // "nope --x 1" complains about the option and "nope" alone about the action. Required arguments
  // are checked after parsing, so a bad --count is reported first, and a null value counts as
  // missing. Command names are matched with regard to case, which makes "MCP" an unknown action.
  const Case cases[] = {
      {.arguments = {"nope"}, .err = "error: Unknown action 'nope'.\n"},
      {.arguments = {"nope", "--json"}, .err = "error: Unknown action 'nope'.\n"},
      {.arguments = {"nope", "--x", "1"},
       .err = "error: Unknown option --x for 'nope'. It takes no options.\n"},
      {.arguments = {"echo"}, .err = "error: Missing required argument 'when' for 'echo'.\n"},
      {.arguments = {"echo", "{\"when\":null}"},
       .err = "error: Missing required argument 'when' for 'echo'.\n"},
      {.arguments = {"echo", "[1]", "--json"}, .err = "error: Unexpected argument '[1]'. Use --key value.\n"},
      {.arguments = {"echo", "{\"when\":1}x", "--json"}, .err = ""},
      {.arguments = {"echo", "[2]"}, .err = "error: Unexpected argument '[2]'. Use --key value.\n"},
      {.arguments = {"echo", "--count", "x", "--when", "now"}, .err = "error: --count must be a number.\n"},
      {.arguments = {"echo", "--when"}, .err = "error: Missing value for --when.\n"},
      {.arguments = {"fail", "--json"}, .err = "error: That time is in the past.\n"},
      {.arguments = {"MCP"}, .err = "error: Unknown action 'MCP'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CLIRun run = runCLI(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments[0];
    EXPECT_EQ(run.out, "") << c.arguments[0];
    if (c.err.empty()) {
      // "error: " and the line feed make 8 characters, so a longer line must have some text
      // between them.
      EXPECT_TRUE(run.err.starts_with("error: ") && run.err.ends_with("\n") && run.err.size() > 8) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
  // The counterpart of the case with a stray "x" after the object: without it the same call
  // succeeds, even though "when" is given as a number here.
  EXPECT_EQ(runCLI({"echo", "{\"when\":1}", "--json"}).status, 0);
}

// Over the standard streams the registry is made for the commands that use it, and not for the version.
TEST(AgentCLITest, TheVersionAloneMakesNoRegistry) {
  struct Case {
    std::vector<std::string> arguments;
    // How often the registry must be made. Exactly once for a listing: making it twice would be as
    // wrong as not making it.
    int made;
  };
  const Case cases[] = {
      {.arguments = {"--version"}, .made = 0},
      {.arguments = {"version", "ignored"}, .made = 0},
      {.arguments = {"list"}, .made = 1},
      {.arguments = {}, .made = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // Counted afresh for each case; the lambda below raises it through its reference.
    int made = 0;
    ::testing::internal::CaptureStdout();
    // This form of main takes a function that makes the registry and no streams, so it writes to
    // the real standard output, which is why the output is captured.
    const int status = AgentCLI::main(c.arguments, "solvane", "1.2.3", std::nullopt, [&] {
      ++made;
      return test_support::testRegistry();
    });
    // This also ends the capture. It has to come before the next round, since GoogleTest allows
    // only one capture of a stream at a time.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(made, c.made);
    if (c.made == 0) {
      EXPECT_EQ(out, "1.2.3\n");
    }
  }
}

using test_support::FakeProcessImage;

// Reads back the arguments as a program would see them. The element at argc must still be null
// after the list was shortened, because code that walks argv may rely on that end mark; the array
// must therefore have room for argc + 1 pointers.
std::vector<std::string> argumentsOf(int argc, char** argv) {
  EXPECT_EQ(argv[argc], nullptr);
  return std::vector<std::string>(argv, argv + argc);
}

// One image: the process records the user's locale and languages and turns English in place; a process
// started with the marker drops it and records nothing.
TEST(AgentCLITest, EnglishInPlaceRecordsTheUserAndDropsOnlyATrailingMarker) {
  struct Case {
    std::vector<std::string> arguments;
    // Whether the user's locale and languages should be recorded, which happens only when the
    // marker is not found.
    bool records;
    std::vector<std::string> seen;
  };
  // The marker is the last four arguments together: "-AppleLanguages", "(en)", "-AppleLocale",
  // "en_US". Five elements with the program's name are the least that can hold it, and then argc
  // drops from 5 to 1. A single difference, such as "en_GB", makes them ordinary arguments, which
  // stay in place.
  const Case cases[] = {
      {.arguments = {"solvane", "keep_awake", "--duration", "2h"},
       .records = true,
       .seen = {"solvane", "keep_awake", "--duration", "2h"}},
      {.arguments = {"solvane"}, .records = true, .seen = {"solvane"}},
      {.arguments = {"solvane", "--version", "-AppleLanguages", "(en)", "-AppleLocale", "en_US"},
       .records = false,
       .seen = {"solvane", "--version"}},
      {.arguments = {"solvane", "-AppleLanguages", "(en)", "-AppleLocale", "en_US"},
       .records = false,
       .seen = {"solvane"}},
      // Four elements are not enough: the program name comes first.
      {.arguments = {"-AppleLanguages", "(en)", "-AppleLocale", "en_US"},
       .records = true,
       .seen = {"-AppleLanguages", "(en)", "-AppleLocale", "en_US"}},
      {.arguments = {"solvane", "-AppleLanguages", "(en)", "-AppleLocale", "en_GB"},
       .records = true,
       .seen = {"solvane", "-AppleLanguages", "(en)", "-AppleLocale", "en_GB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // argv needs writable characters and the case is const, hence the copy. The pointers below
    // lead into these strings, so storage must not grow or be changed while argv is in use.
    std::vector<std::string> storage = c.arguments;
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Taken from storage and not from argv, whose closing null must not be counted.
    int argc = static_cast<int>(storage.size());
    FakeProcessImage image;
    // Changes argc itself as well as the array, so the checks below must use argc and not the
    // original count.
    AgentCLI::useEnglishForAgents(argc, argv.data(), image);
    EXPECT_TRUE(image.english);
    EXPECT_EQ(argumentsOf(argc, argv.data()), c.seen);
    if (c.records) {
      // ASSERT rather than EXPECT, since the next lines index both entries and must not run if
      // they are absent.
      ASSERT_EQ(image.environment.size(), 2u);
      // Only the names and their order are checked; the values depend on the settings of the
      // computer running the test.
      EXPECT_EQ(image.environment[0].first, "PALLIS_USER_LOCALE");
      EXPECT_EQ(image.environment[1].first, "PALLIS_USER_LANGS");
    } else {
      EXPECT_TRUE(image.environment.empty());
    }
  }
  // Asks ICU itself and not the fake image: the default locale of this process must be US English
  // after the calls above.
  EXPECT_STREQ(icu::Locale::getDefault().getName(), "en_US");
}

using test_support::ScopedEnvironment;

// The blocks keep each variable's setting to one check, so that two settings of the same variable
// never overlap.
TEST(AgentCLITest, UserLocaleAndLanguagesComeFromTheEnvironment) {
  {
    ScopedEnvironment langs("PALLIS_USER_LANGS", "vi,,en");
    // The empty entry between the two commas is dropped rather than returned as a language without
    // a name.
    EXPECT_EQ(pallisUserLanguages(), (std::vector<std::string>{"vi", "en"}));
  }
  {
    ScopedEnvironment langs("PALLIS_USER_LANGS", "");
    // A variable that is set but empty is an answer of its own, "no languages", and does not lead
    // to the system's list as the nullptr case below does.
    EXPECT_TRUE(pallisUserLanguages().empty());
  }
  {
    ScopedEnvironment langs("PALLIS_USER_LANGS", nullptr);
    EXPECT_EQ(pallisUserLanguages(), platform::preferredLanguages());
  }
  {
    ScopedEnvironment locale("PALLIS_USER_LOCALE", "vi_VN");
    EXPECT_STREQ(pallisUserLocale().getName(), "vi_VN");
  }
  ScopedEnvironment locale("PALLIS_USER_LOCALE", nullptr);
  // Without a recorded locale the current ICU default is used. The comparison is with that default
  // and not with a fixed name, so it holds whether or not an earlier test has changed it.
  EXPECT_EQ(pallisUserLocale(), icu::Locale::getDefault());
}

}  // namespace
}  // namespace solvane
