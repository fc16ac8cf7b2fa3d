/*
 * Checks how typed text becomes a comparison key and how that key picks one application from a
 * list, using tables of inputs and expected results.
 */
#include "engine/app_match.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

using platform::RunningApplication;

// Outer blanks go first, then one .app suffix in either case, with no second trim: "Safari .app"
// keeps its inner space and "Safari.app.app" keeps one suffix. A trailing newline stays.
TEST(AppMatchTest, Normalized) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {.text = "Safari", .key = "safari"},
      {.text = "  Safari.APP \t", .key = "safari"},
      {.text = "Safari .app", .key = "safari "},
      {.text = "Safari.app.app", .key = "safari.app"},
      {.text = "\xC2\xA0\xC3\x89"
               "diteur\xE2\x80\x83",
       .key = "\xC3\xA9"
              "diteur"},  // no-break and em spaces, É
      {.text = "Safari\n", .key = "safari\n"},
      {.text = "   ", .key = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AppMatch::normalized(c.text), c.key);
  }
}

TEST(AppMatchTest, RunningPrefersExactMatchesOverRegularPrefixes) {
  // List order matters: for "saf", pid 2 comes first but is not a regular app, so the prefix
  // search passes on to pid 4, ahead of pid 5.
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
      {.text = "Safari", .pid = 4},
      {.text = "ORG.EXAMPLE.SAFARI", .pid = 4},
      {.text = "org.mozilla.firefox.app", .pid = 3},
      {.text = "saf", .pid = 4},              // the sidekick is no regular app
      {.text = "safari sidekick", .pid = 2},  // exact names match background apps too
      {.text = "Safari Tech", .pid = 5},
      {.text = "helper", .pid = 1},
      {.text = "help", .pid = 0},
      {.text = "   ", .pid = 3},  // the empty key is a prefix of the first regular name
      {.text = "org.example.nameless", .pid = 6},
      {.text = "nothing", .pid = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto app = AppMatch::running(c.text, apps);
    // No application in the list may have pid 0, since that value marks no match.
    EXPECT_EQ(app ? app->pid : 0, c.pid);
  }
  // With no applications, even the empty key finds nothing.
  EXPECT_FALSE(AppMatch::running("", {}).has_value());
}

}  // namespace
}  // namespace solvane
