#include "engine/app_match.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

using platform::RunningApplication;

TEST(AppMatchTest, Normalized) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"Safari", "safari"},
      {"  Safari.APP \t", "safari"},
      {"Safari .app", "safari "},
      {"Safari.app.app", "safari.app"},
      {"\xC2\xA0\xC3\x89" "diteur\xE2\x80\x83", "\xC3\xA9" "diteur"},  // no-break and em spaces, É
      {"Safari\n", "safari\n"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppMatch::normalized(c.text), c.key) << c.text;
}

TEST(AppMatchTest, RunningPrefersExactMatchesOverRegularPrefixes) {
  const std::vector<RunningApplication> apps{
      {1, std::nullopt, "Helper", false},
      {2, "org.example.sidekick", "Safari Sidekick", false},
      {3, "org.mozilla.firefox", "Firefox", true},
      {4, "org.example.Safari", "Safari", true},
      {5, std::nullopt, "Safari Technology Preview", true},
      {6, "org.example.nameless", std::nullopt, true},
  };
  struct Case {
    const char* text;
    int pid;  // 0: none
  } cases[] = {
      {"Safari", 4},
      {"ORG.EXAMPLE.SAFARI", 4},
      {"org.mozilla.firefox.app", 3},
      {"saf", 4},                   // the sidekick is no regular app
      {"safari sidekick", 2},       // exact names match background apps too
      {"Safari Tech", 5},
      {"helper", 1},
      {"help", 0},
      {"   ", 3},                   // the empty key is a prefix of the first regular name
      {"org.example.nameless", 6},
      {"nothing", 0},
  };
  for (const auto& c : cases) {
    auto app = AppMatch::running(c.text, apps);
    EXPECT_EQ(app ? app->pid : 0, c.pid) << c.text;
  }
  EXPECT_FALSE(AppMatch::running("", {}).has_value());
}

}  // namespace
}  // namespace solvane
