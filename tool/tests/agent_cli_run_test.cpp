/*
 * Checks three functions with tables of cases: parseRun splits the tokens into the tool's own
 * options and the command, afterActionRefusal decides from the way the command ended whether the
 * after-action may follow, and commandReason turns the command into a short label. The endings are
 * built by hand as CommandEnding values, so no real command has to fail, crash or be interrupted.
 * The tests share no state and may run in any order.
 */
#include "tool/agent_cli_run.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace solvane::AgentCLI {
namespace {

// Counts code points, not bytes or UTF-16 units: the ellipsis counts as one although it takes
// three bytes in UTF-8, and an "e" with a combining accent counts as two.
int32_t characters(const std::string& text) { return icu::UnicodeString::fromUTF8(text).countChar32(); }

// Only the first "--" divides the tokens. Everything after it reaches the command unchanged, so a
// second "--" or a "--then" there is an ordinary word.
TEST(AgentCLIRunTest, OptionsBeforeTheSeparatorAndTheCommandVerbatimAfterIt) {
  struct Case {
    std::vector<std::string> tokens;
    std::vector<std::string> command;
    // Holds only the options meant for keep_awake; "then" and "even on failure" have fields of
    // their own and must not turn up here. Keys have underscores whichever way the option was
    // typed.
    JSONValue::Object keepAwake;
    PowerAction then = PowerAction::none;
    bool evenOnFailure = false;
  };
  // A yes-or-no option may stand alone, meaning true, or take a word: "--keep-display-on" followed
  // by "--reason" gives true, while "--keep_display_on no" gives false. When an option is
  // repeated, the last value wins.
  const Case cases[] = {
      {.tokens = {"--", "make", "-j8"}, .command = {"make", "-j8"}, .keepAwake = {}},
      // As keep_awake reads "then": without regard to case. The after-action is the tool's, never the
      // session's.
      {.tokens = {"--then", "Shutdown", "--keep-display-on", "--reason", "Nightly", "--", "x"},
       .command = {"x"},
       .keepAwake = {{"keep_display_on", true}, {"reason", "Nightly"}},
       .then = PowerAction::shutdown},
      {.tokens = {"--keep_display_on", "no", "--then", "none", "--", "x"},
       .command = {"x"},
       .keepAwake = {{"keep_display_on", false}}},
      {.tokens = {"--then", "sleep", "--even-on-failure", "--", "x"},
       .command = {"x"},
       .keepAwake = {},
       .then = PowerAction::sleep,
       .evenOnFailure = true},
      {.tokens = {"--even_on_failure", "no", "--then", "sleep", "--", "x"},
       .command = {"x"},
       .keepAwake = {},
       .then = PowerAction::sleep},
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
    EXPECT_EQ(request.then, c.then);
    EXPECT_EQ(request.evenOnFailure, c.evenOnFailure);
  }
}

// An interrupt outranks evenOnFailure, which forgives only a non-zero status or a crash. A result
// without text means there is no objection, which is also the answer when there is no after-action
// to hold back.
TEST(AgentCLIRunTest, TheAfterActionComesAfterSuccessOrWhenAskedAfterAFailureButNeverAfterAnInterrupt) {
  using platform::CommandEnding;
  const std::string sleep = "Not putting the computer to sleep: ";
  struct Case {
    std::string label;
    PowerAction then;
    bool evenOnFailure;
    // In these cases signal is what ended the command and toldToStop is the signal the run itself
    // received. Either can be set without the other, so both have to be looked at.
    CommandEnding ending;
    std::optional<std::string> refusal;  // none: the after-action comes
  };
  // The wording follows the most direct cause. With signal set, the command "was ended by" it;
  // with only toldToStop set, the run "was interrupted by" it, even if the status is 0; otherwise
  // the exit status is named. SIGINT counts as an interrupt even when toldToStop is empty, whereas
  // SIGSEGV counts as a failure.
  const Case cases[] = {
      {"success", PowerAction::sleep, false, {.status = 0}, std::nullopt},
      {"a failure", PowerAction::sleep, false, {.status = 3}, sleep + "the command exited with status 3."},
      {"a failure of a shutdown",
       PowerAction::shutdown,
       false,
       {.status = 1},
       "Not shutting the computer down: the command exited with status 1."},
      {"a crash",
       PowerAction::sleep,
       false,
       {.status = 128 + SIGSEGV, .signal = SIGSEGV},
       sleep + "the command was ended by signal 11 (Segmentation fault)."},
      {"Ctrl+C",
       PowerAction::sleep,
       false,
       {.status = 130, .signal = SIGINT, .toldToStop = SIGINT},
       sleep + "the command was ended by signal 2 (Interrupt)."},
      {"Ctrl+C that the command turned into a status",
       PowerAction::sleep,
       false,
       {.status = 0, .toldToStop = SIGINT},
       sleep + "the run was interrupted by signal 2 (Interrupt)."},
      {"the tool terminated",
       PowerAction::shutdown,
       false,
       {.status = 143, .signal = SIGTERM, .toldToStop = SIGTERM},
       "Not shutting the computer down: the command was ended by signal 15 (Terminated)."},
      {"a failure, even on failure", PowerAction::sleep, true, {.status = 3}, std::nullopt},
      {"a crash, even on failure",
       PowerAction::sleep,
       true,
       {.status = 139, .signal = SIGSEGV},
       std::nullopt},
      {"Ctrl+C, even on failure",
       PowerAction::sleep,
       true,
       {.status = 130, .signal = SIGINT, .toldToStop = SIGINT},
       sleep + "the command was ended by signal 2 (Interrupt)."},
      {"an interrupt from elsewhere, even on failure",
       PowerAction::sleep,
       true,
       {.status = 130, .signal = SIGINT},
       sleep + "the command was ended by signal 2 (Interrupt)."},
      {"a hang-up, even on failure",
       PowerAction::sleep,
       true,
       {.status = 0, .toldToStop = SIGHUP},
       sleep + "the run was interrupted by signal 1 (Hangup)."},
      {"nothing to do", PowerAction::none, false, {.status = 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(afterActionRefusal(c.then, c.evenOnFailure, c.ending), c.refusal);
  }
}

// Words are quoted as a shell would need them, then the whole label is cut to the limit, with the
// ellipsis counted in it.
TEST(AgentCLIRunTest, TheReasonIsTheCommandLineAsTypedAndShort) {
  struct Case {
    std::string label;
    std::vector<std::string> command;
    std::string reason;
  };
  // The "long" case gives 2 + 77 + 1 = 80 characters. In the last case "echo " and 73 letters make
  // 78 and the blank makes 79, leaving no room for an accented letter; the blank is then dropped,
  // so the label ends at 78 plus the ellipsis.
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
    // Checked for every case, so that neither added quotes nor the ellipsis can push a label over
    // the limit.
    EXPECT_LE(characters(commandReason(c.command)), static_cast<int32_t>(kRunReasonCharacters));
  }

  // An accent is never parted from its letter.
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "e\u0301";
  std::string expected = "echo ";
  // 5 + 37 * 2 = 79 characters, and the ellipsis makes 80. The cut falls exactly between two
  // letters here, with no half pair left over.
  for (int i = 0; i < 37; ++i) expected += "e\u0301";
  EXPECT_EQ(commandReason({"echo", accented}), expected + "\u2026");

  // A huge argument list is read only as far as the label needs.
  std::vector<std::string> many(100000, "word");
  // Sixteen words with their blanks take 16 * 4 + 15 = 79 characters, so the label ends in a whole
  // word followed directly by the ellipsis.
  std::string reason = commandReason(many);
  EXPECT_TRUE(reason.starts_with("word word ")) << reason;
  EXPECT_TRUE(reason.ends_with("word\u2026")) << reason;
  EXPECT_LE(characters(reason), static_cast<int32_t>(kRunReasonCharacters));
}

}  // namespace
}  // namespace solvane::AgentCLI
