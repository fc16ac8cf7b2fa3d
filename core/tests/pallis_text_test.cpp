/*
 * Covers the choice of language and the texts that depend on it. The decision and the pair
 * resolver take their inputs as arguments, so both languages are tested on any machine. pallisL()
 * follows the language of the process, so its expected text is picked with pallisIsVietnamese().
 */
#include "core/pallis_text.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Only the first preference counts, its underscore becomes a hyphen, and an empty list falls back
// to "en".
TEST(PallisTextTest, LanguageDecision) {
  struct Case {
    std::vector<std::string> preferred;
    const char* language;
    bool vietnamese;
  } cases[] = {
      {.preferred = {"vi_VN", "en"}, .language = "vi-VN", .vietnamese = true},
      {.preferred = {"vi"}, .language = "vi", .vietnamese = true},
      {.preferred = {"en_US", "vi_VN"},
       .language = "en-US",
       .vietnamese = false},  // only the first language counts
      {.preferred = {"fr_FR"}, .language = "fr-FR", .vietnamese = false},
      {.preferred = {}, .language = "en", .vietnamese = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const auto decision = decidePallisLanguage(c.preferred);
    EXPECT_EQ(decision.language, c.language);
    EXPECT_EQ(decision.vietnamese, c.vietnamese);
  }
}

TEST(PallisTextTest, ProcessLanguageIsDecidedOnce) {
  const std::string& first = pallisLanguage();
  // Compares addresses, not text: both calls must return the same string object, so a reference
  // kept by a caller stays current.
  EXPECT_EQ(&pallisLanguage(), &first);
  EXPECT_EQ(pallisIsVietnamese(), pallisIsVietnamese());
  EXPECT_EQ(pallisL("Off", "Tắt"), pallisIsVietnamese() ? "Tắt" : "Off");
}

TEST(PallisTextTest, Format) {
  // "%@" takes the arguments in turn and "%1$@" picks one by position, counted from 1. Whatever
  // has no matching argument stays as written, even a position too large for an integer. "%%"
  // shrinks to "%" only when there are arguments, so a text without them passes through untouched.
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {.text = "100%% sure", .args = {}, .expected = "100%% sure"},  // no arguments: no format processing
      {.text = "100%% sure", .args = {"x"}, .expected = "100% sure"},
      {.text = "%@ of %@", .args = {"3", "10"}, .expected = "3 of 10"},
      {.text = "%2$@ / %1$@", .args = {"a", "b"}, .expected = "b / a"},
      {.text = "Còn %1$@ phút, pin %2$@%%", .args = {"5", "20"}, .expected = "Còn 5 phút, pin 20%"},
      {.text = "%1$@ và %1$@", .args = {"x"}, .expected = "x và x"},
      {.text = "%@ %@",
       .args = {"only"},
       .expected = "only %@"},  // a missing argument leaves its placeholder
      {.text = "%3$@ %0$@", .args = {"a", "b"}, .expected = "%3$@ %0$@"},  // positions outside the list too
      {.text = "%d %s 50%", .args = {"a"}, .expected = "%d %s 50%"},       // other sequences stay as written
      {.text = "%99999999999999999999$@", .args = {"a"}, .expected = "%99999999999999999999$@"},
      {.text = "%@", .args = {"%@ %%"}, .expected = "%@ %%"},  // arguments are not formatted again
      {.text = "%1$", .args = {"a"}, .expected = "%1$"},
  };
  for (const auto& c : cases) {
    // The arguments belong in the trace because "100%% sure" appears twice and differs only in
    // them.
    SCOPED_TRACE(::testing::Message() << c.text << " with " << ::testing::PrintToString(c.args));
    EXPECT_EQ(pallisFormat(c.text, c.args), c.expected);
  }
}

TEST(PallisTextTest, PairResolvesByLanguage) {
  EXPECT_EQ(pallisResolve("%@ minutes", "%1$@ phút", false, {"5"}), "5 minutes");
  EXPECT_EQ(pallisResolve("%@ minutes", "%1$@ phút", true, {"5"}), "5 phút");
  // Mixes a literal with a std::string to show that both work as arguments. The Vietnamese text
  // swaps them by position, so x and y come out as "y x".
  EXPECT_EQ(pallisL("a %@ %@", "b %2$@ %1$@", "x", std::string("y")),
            pallisIsVietnamese() ? "b y x" : "a x y");
}

}  // namespace
}  // namespace solvane
