#include "tool/agent_cli_run.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace solvane::AgentCLI {
namespace {

int32_t characters(const std::string& text) { return icu::UnicodeString::fromUTF8(text).countChar32(); }

TEST(AgentCLIRunTest, OptionsBeforeTheSeparatorAndTheCommandVerbatimAfterIt) {
  struct Case {
    std::vector<std::string> tokens;
    std::vector<std::string> command;
    JSONValue::Object keepAwake;
  };
  const Case cases[] = {
      {.tokens = {"--", "make", "-j8"}, .command = {"make", "-j8"}, .keepAwake = {}},
      // keep_awake itself reads "then" without regard to case.
      {.tokens = {"--then", "Shutdown", "--keep-display-on", "--reason", "Nightly", "--", "x"},
       .command = {"x"},
       .keepAwake = {{"then", "Shutdown"}, {"keep_display_on", true}, {"reason", "Nightly"}}},
      {.tokens = {"--keep_display_on", "no", "--then", "none", "--", "x"},
       .command = {"x"},
       .keepAwake = {{"keep_display_on", false}, {"then", "none"}}},
      {.tokens = {"--reason", "a", "--reason", "b", "--", "x"},
       .command = {"x"},
       .keepAwake = {{"reason", "b"}}},
      // The command's own options and separators are its own, even the tool's --json.
      {.tokens = {"--", "tool", "--json", "--", "--then"},
       .command = {"tool", "--json", "--", "--then"},
       .keepAwake = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens));
    RunRequest request = parseRun(c.tokens);
    EXPECT_EQ(request.command, c.command);
    EXPECT_EQ(JSONValue(request.keepAwake), JSONValue(c.keepAwake));
  }
}

TEST(AgentCLIRunTest, TheReasonIsTheCommandLineAsTypedAndShort) {
  struct Case {
    std::string label;
    std::vector<std::string> command;
    std::string reason;
  };
  const Case cases[] = {
      {.label = "plain words", .command = {"make", "-j8", "all"}, .reason = "make -j8 all"},
      {.label = "blanks and quotes", .command = {"sh", "-c", "exit 3"}, .reason = "sh -c 'exit 3'"},
      {.label = "a quote inside", .command = {"echo", "it's"}, .reason = "echo 'it'\\''s'"},
      {.label = "an empty word", .command = {"echo", ""}, .reason = "echo ''"},
      {.label = "letters of any script", .command = {"echo", "caf\u00e9"}, .reason = "echo caf\u00e9"},
      {.label = "a line break", .command = {"printf", "a\nb"}, .reason = "printf 'a b'"},
      {.label = "broken UTF-8", .command = {"echo", "\xff"}, .reason = "echo \ufffd"},
      {.label = "long",
       .command = {"x", std::string(200, 'a')},
       .reason = "x " + std::string(77, 'a') + "\u2026"},
      {.label = "cut after whole characters, blanks dropped",
       .command = {"echo", std::string(73, 'a'), "e\u0301e\u0301e\u0301"},
       .reason = "echo " + std::string(73, 'a') + "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(commandReason(c.command), c.reason);
    EXPECT_LE(characters(commandReason(c.command)), static_cast<int32_t>(kRunReasonCharacters));
  }

  // An accent is never parted from its letter.
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "e\u0301";
  std::string expected = "echo ";
  for (int i = 0; i < 37; ++i) expected += "e\u0301";
  EXPECT_EQ(commandReason({"echo", accented}), expected + "\u2026");

  // A huge argument list is read only as far as the label needs.
  std::vector<std::string> many(100000, "word");
  std::string reason = commandReason(many);
  EXPECT_TRUE(reason.starts_with("word word ")) << reason;
  EXPECT_TRUE(reason.ends_with("word\u2026")) << reason;
  EXPECT_LE(characters(reason), static_cast<int32_t>(kRunReasonCharacters));
}

}  // namespace
}  // namespace solvane::AgentCLI
