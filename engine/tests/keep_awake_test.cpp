/*
 * Checks the values that describe a keep-awake session: the request with its conditions, the
 * session built from it, and the texts shown while it runs and when it stops. Most tests run a
 * table of cases, with requests built by requestWith() so that a case names only the fields it
 * changes. The summaries depend on the process's locale, zone and hour clock, so their fixture
 * pins all three and puts the locale and zone back afterwards.
 */
#include "engine/keep_awake.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

#include "engine/testing/scoped_hour_clock.h"

namespace solvane {
namespace {

// The plain request with some fields changed.
template <typename Change>
KeepAwakeRequest requestWith(Change change) {
  // Starts from the defaults, so a case also relies on the default of each field it leaves alone.
  KeepAwakeRequest request;
  change(request);
  return request;
}

// Parsing is exact: a capital letter or a trailing blank gives no action rather than the nearest
// one.
TEST(PowerActionTest, RawValues) {
  struct Case {
    const char* raw;
    std::optional<PowerAction> action;
  } cases[] = {
      {.raw = "none", .action = PowerAction::none},
      {.raw = "sleep", .action = PowerAction::sleep},
      {.raw = "shutdown", .action = PowerAction::shutdown},
      {.raw = "Shutdown", .action = std::nullopt},
      {.raw = "", .action = std::nullopt},
      {.raw = "sleep ", .action = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(power_action::fromRawValue(c.raw), c.action);
    // Only accepted texts are checked in the other direction; a refused one has no action to turn
    // back into text.
    if (c.action) {
      EXPECT_EQ(power_action::rawValue(*c.action), c.raw);
    }
  }
}

// A request is indefinite while it holds no condition that could complete it. The battery floor,
// the display, the follow-up action and the reason don't count, and whileAgents set to false
// counts the same as leaving it unset.
TEST(KeepAwakeRequestTest, IsIndefinite) {
  const Date later = dateFromSeconds(1750280400);
  struct Case {
    const char* name;
    KeepAwakeRequest request;
    bool indefinite;
  } cases[] = {
      {.name = "plain", .request = {}, .indefinite = true},
      {.name = "battery floor, display, then, reason",
       .request = requestWith([&](KeepAwakeRequest& r) {
         r.keepDisplayOn = true;
         r.then = PowerAction::sleep;
         r.reason = "x";
         r.minBattery = 50;
       }),
       .indefinite = true},
      {.name = "agents false",
       .request = requestWith([&](KeepAwakeRequest& r) { r.whileAgents = false; }),
       .indefinite = true},
      {.name = "agents true",
       .request = requestWith([&](KeepAwakeRequest& r) { r.whileAgents = true; }),
       .indefinite = false},
      {.name = "until",
       .request = requestWith([&](KeepAwakeRequest& r) { r.until = later; }),
       .indefinite = false},
      {.name = "app",
       .request = requestWith([&](KeepAwakeRequest& r) { r.whileApp = "Safari"; }),
       .indefinite = false},
      {.name = "pid",
       .request = requestWith([&](KeepAwakeRequest& r) { r.whilePID = 1; }),
       .indefinite = false},
      {.name = "downloads",
       .request = requestWith([&](KeepAwakeRequest& r) { r.untilDownloadsDone = true; }),
       .indefinite = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request.isIndefinite(), c.indefinite);
  }
  // Pins the default battery floor, which the cases above leave untested.
  EXPECT_EQ(KeepAwakeRequest{}.minBattery, 10);
}

// Even a request that waits for downloads starts with no quiet time and no activity seen; the
// constructor doesn't fill these in from the request.
TEST(AwakeSessionTest, ConstructorStartsWithEmptyClocks) {
  KeepAwakeRequest request = requestWith([&](KeepAwakeRequest& r) { r.untilDownloadsDone = true; });
  AwakeSession session("6F1C2D3E-0000-4000-8000-000000000001", dateFromSeconds(100), request);
  EXPECT_EQ(session.request, request);
  EXPECT_EQ(session.started, dateFromSeconds(100));
  EXPECT_FALSE(session.downloadsQuietSince);
  EXPECT_FALSE(session.agentsQuietSince);
  EXPECT_FALSE(session.sawDownloadActivity);
}

// Summaries in the English (United States) locale, its 12-hour clock and a fixed zone, whatever the
// machine uses.
class SummaryTest : public ::testing::Test {
 protected:
  // Runs after the members below are initialised, so the previous locale and zone are already
  // saved when the defaults change here.
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previousLocale_, status);
    // adoptDefault() takes ownership, so the pointer has to be released; otherwise the zone would
    // be deleted twice.
    icu::TimeZone::adoptDefault(previousZone_.release());
  }

  // ICU may put a narrow no-break space before AM/PM; the sentence is compared with plain blanks.
  static std::string withPlainBlanks(std::string text) {
    const std::string narrow = "\u202f";
    // Each search resumes at the blank just written, which can't match again, so the loop ends.
    for (size_t at = text.find(narrow); at != std::string::npos; at = text.find(narrow, at)) {
      text.replace(at, narrow.size(), " ");
    }
    return text;
  }

 private:
  icu::Locale previousLocale_ = icu::Locale::getDefault();
  std::unique_ptr<icu::TimeZone> previousZone_{icu::TimeZone::createDefault()};
  // Held for the fixture's whole life, since the summaries print times such as 9:30 PM.
  test_support::ScopedHourClock clock_{ClockTexts::HourClock::h12};
};

// Conditions are joined with "or", and the follow-up action and the reason come after them,
// whatever order the fields were set in. An empty reason is left out, but a single blank is kept
// as it is, which gives two blanks between the dash and the full stop.
TEST_F(SummaryTest, Sentences) {
  const Date now = *parseISODate("2025-06-18T23:30:00Z");  // 19:30 in New York
  // 19:30 plus two hours is 21:30 in New York, hence "9:30 PM (2h 00m left)" below. An end five
  // minutes before now still prints its time, 7:25 PM, but the time left stops at 0s instead of
  // going negative.
  const Date twoHoursOn = now + std::chrono::hours(2);
  struct Case {
    const char* name;
    KeepAwakeRequest request;
    const char* sentence;
  } cases[] = {
      {.name = "plain", .request = {}, .sentence = "Keeping the computer awake indefinitely."},
      {.name = "several conditions",
       .request = requestWith([&](KeepAwakeRequest& r) {
         r.whileApp = "Safari";
         r.whilePID = 4242;
         r.untilDownloadsDone = true;
       }),
       .sentence =
           "Keeping the computer awake while Safari is running or while process 4242 runs or until downloads "
           "finish."},
      {.name = "everything",
       .request = requestWith([&](KeepAwakeRequest& r) {
         r.until = twoHoursOn;
         r.keepDisplayOn = true;
         r.then = PowerAction::sleep;
         r.reason = "Rendering";
       }),
       .sentence =
           "Keeping the computer and display awake until 9:30 PM (2h 00m left), then sleep (with a 1-minute "
           "warning you can cancel) \u2014 Rendering."},
      {.name = "until in the past",
       .request = requestWith([&](KeepAwakeRequest& r) { r.until = now - std::chrono::minutes(5); }),
       .sentence = "Keeping the computer awake until 7:25 PM (0s left)."},
      {.name = "agents and shutdown",
       .request = requestWith([&](KeepAwakeRequest& r) {
         r.then = PowerAction::shutdown;
         r.whileAgents = true;
       }),
       .sentence =
           "Keeping the computer awake while AI agents are working, then shutdown (with a 1-minute warning "
           "you can cancel)."},
      {.name = "agents false",
       .request = requestWith([&](KeepAwakeRequest& r) {
         r.whileAgents = false;
         r.minBattery = 40;
       }),
       .sentence = "Keeping the computer awake indefinitely."},
      {.name = "empty reason",
       .request = requestWith([&](KeepAwakeRequest& r) { r.reason = ""; }),
       .sentence = "Keeping the computer awake indefinitely."},
      {.name = "blank reason",
       .request = requestWith([&](KeepAwakeRequest& r) { r.reason = " "; }),
       .sentence = "Keeping the computer awake indefinitely \u2014  ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session starts at the same instant it is summarised, so the time left is the full span
    // from now to the end.
    AwakeSession session("ID", now, c.request);
    EXPECT_EQ(withPlainBlanks(session.summary(now)), c.sentence);
  }
}

// The app's name, the process number and the battery level given to a reason appear in its text;
// the other reasons have fixed wording.
TEST(StopReasonTest, Texts) {
  struct Case {
    StopReason reason;
    const char* text;
  } cases[] = {
      {.reason = StopReason::appQuit("Safari"), .text = "Safari quit"},
      {.reason = StopReason::processExited(77), .text = "process 77 exited"},
      {.reason = StopReason::lowBattery(8), .text = "battery low (8%) \u2014 stopped to save power"},
      {.reason = StopReason::timeUp(), .text = "time is up"},
      {.reason = StopReason::downloadsDone(), .text = "downloads finished"},
      {.reason = StopReason::userStopped(), .text = "stopped"},
      {.reason = StopReason::agentsDone(), .text = "AI agents finished (idle for 3 minutes)"},
      {.reason = StopReason::unplugged(), .text = "running on battery"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.reason.text(), c.text);
  }
}

}  // namespace
}  // namespace solvane
