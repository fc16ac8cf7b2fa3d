#include "core/pallis_text.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(PallisTextTest, LanguageDecision) {
  struct Case {
    std::vector<std::string> preferred;
    const char* language;
    bool vietnamese;
  } cases[] = {
      {{"vi_VN", "en"}, "vi-VN", true},
      {{"vi"}, "vi", true},
      {{"en_US", "vi_VN"}, "en-US", false},  // only the first language counts
      {{"fr_FR"}, "fr-FR", false},
      {{}, "en", false},
  };
  for (const auto& c : cases) {
    const auto decision = decidePallisLanguage(c.preferred);
    EXPECT_EQ(decision.language, c.language);
    EXPECT_EQ(decision.vietnamese, c.vietnamese) << c.language;
  }
}

TEST(PallisTextTest, ProcessLanguageIsDecidedOnce) {
  const std::string& first = pallisLanguage();
  EXPECT_EQ(&pallisLanguage(), &first);
  EXPECT_EQ(pallisIsVietnamese(), pallisIsVietnamese());
  EXPECT_EQ(pallisL("Off", "Tắt"), pallisIsVietnamese() ? "Tắt" : "Off");
}

TEST(PallisTextTest, Format) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"100%% sure", {}, "100%% sure"},  // no arguments: no format processing
      {"100%% sure", {"x"}, "100% sure"},
      {"%@ of %@", {"3", "10"}, "3 of 10"},
      {"%2$@ / %1$@", {"a", "b"}, "b / a"},
      {"Còn %1$@ phút, pin %2$@%%", {"5", "20"}, "Còn 5 phút, pin 20%"},
      {"%1$@ và %1$@", {"x"}, "x và x"},
      {"%@ %@", {"only"}, "only %@"},          // a missing argument leaves its placeholder
      {"%3$@ %0$@", {"a", "b"}, "%3$@ %0$@"},  // positions outside the list too
      {"%d %s 50%", {"a"}, "%d %s 50%"},        // other sequences stay as written
      {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
      {"%@", {"%@ %%"}, "%@ %%"},              // arguments are not formatted again
      {"%1$", {"a"}, "%1$"},
  };
  for (const auto& c : cases) EXPECT_EQ(pallisFormat(c.text, c.args), c.expected) << c.text;
}

TEST(PallisTextTest, PairResolvesByLanguage) {
  EXPECT_EQ(pallisResolve("%@ minutes", "%1$@ phút", false, {"5"}), "5 minutes");
  EXPECT_EQ(pallisResolve("%@ minutes", "%1$@ phút", true, {"5"}), "5 phút");
  EXPECT_EQ(pallisL("a %@ %@", "b %2$@ %1$@", "x", std::string("y")),
            pallisIsVietnamese() ? "b y x" : "a x y");
}

}  // namespace
}  // namespace solvane
