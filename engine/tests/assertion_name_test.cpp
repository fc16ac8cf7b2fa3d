#include "engine/assertion_name.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

#include "engine/testing/scoped_hour_clock.h"

namespace solvane {
namespace {

// Builds `until` as a local clock time in a fixed zone, so the expected "HH:mm" does not depend on
// the machine's zone or clock.
class AssertionNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_.reset(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
  }
  void TearDown() override { icu::TimeZone::setDefault(*previous_); }

  static Date localTime(int year, int month, int day, int hour, int minute) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    calendar->clear();
    calendar->set(year, month - 1, day, hour, minute, 0);
    return dateFromSeconds(calendar->getTime(status) / 1000.0);
  }

 private:
  std::unique_ptr<icu::TimeZone> previous_;
  test_support::ScopedHourClock clock_{ClockTexts::HourClock::h24};
};

KeepAwakeRequest withReason(std::string reason) {
  KeepAwakeRequest request;
  request.reason = std::move(reason);
  return request;
}

TEST_F(AssertionNameTest, NamesTheConditionsAfterActionAndReason) {
  const Date until = localTime(2025, 6, 18, 23, 30);
  const Date now = until - std::chrono::hours(2);
  const std::string indefinitely = "Solvane: keep awake indefinitely";

  KeepAwakeRequest untilThenSleep;
  untilThenSleep.until = until;
  untilThenSleep.then = PowerAction::sleep;
  KeepAwakeRequest appAndAgents;
  appAndAgents.whileApp = "Safari";
  appAndAgents.whileAgents = true;
  KeepAwakeRequest processDownloadsShutdown;
  processDownloadsShutdown.whilePID = 4242;
  processDownloadsShutdown.untilDownloadsDone = true;
  processDownloadsShutdown.then = PowerAction::shutdown;
  KeepAwakeRequest agentsFalse;
  agentsFalse.whileAgents = false;
  KeepAwakeRequest allConditions;
  allConditions.until = now + std::chrono::seconds(3599);
  allConditions.whileApp = "Xcode";
  allConditions.whilePID = 7;
  allConditions.untilDownloadsDone = true;
  allConditions.whileAgents = true;
  KeepAwakeRequest foreignApp;
  foreignApp.whileApp = "Café";

  struct Case {
    KeepAwakeRequest request;
    std::string name;
  };
  const Case cases[] = {
      {.request = {}, .name = indefinitely},
      {.request = untilThenSleep, .name = "Solvane: keep awake until 23:30 (2h 00m), then sleep"},
      {.request = appAndAgents, .name = "Solvane: keep awake while Safari runs or while AI agents work"},
      {.request = processDownloadsShutdown,
       .name = "Solvane: keep awake while process 4242 runs or until downloads finish, then shutdown"},
      {.request = agentsFalse, .name = indefinitely},
      {.request = allConditions,
       .name = "Solvane: keep awake until 22:29 (59m) or while Xcode runs or while process 7 runs or until "
               "downloads finish "
               "or while ..."},  // the cut may leave a blank before the dots
      {.request = foreignApp, .name = "Solvane: keep awake while Cafe runs"},
      {.request = withReason(" \t\n  "), .name = indefinitely},
      {.request = withReason("  Tải bản cập nhật  "), .name = indefinitely + " - Tai ban cap nhat"},
      {.request = withReason("Đồ họa"), .name = indefinitely + " - Do hoa"},
      {.request = withReason("a\nb"), .name = indefinitely + " - ab"},
      {.request = withReason("a   b"), .name = indefinitely + " - a b"},
      {.request = withReason("🚀 Launch"), .name = indefinitely + " - Launch"},
      {.request = withReason("ＦＵＬＬ　ｗｉｄｔｈ"), .name = indefinitely + " - FULL width"},
      {.request = withReason("Москва"), .name = indefinitely + " - Moskva"},
      {.request = withReason("東京"), .name = indefinitely + " - dong jing"},
      {.request = withReason("Größe — 100%"), .name = indefinitely + " - Groe 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AssertionName::make(c.request, now), c.name);
  }
}

// The name's time is written like the app's own lines, so the why window never shows both clocks.
TEST_F(AssertionNameTest, TheTimeFollowsTheUsersClockInASCII) {
  KeepAwakeRequest request;
  request.until = localTime(2025, 6, 18, 23, 30);
  const Date now = *request.until - std::chrono::minutes(30);
  test_support::ScopedHourClock twelve(ClockTexts::HourClock::h12);
  EXPECT_EQ(AssertionName::make(request, now), "Solvane: keep awake until 11:30 PM (30m)");
}

TEST_F(AssertionNameTest, NamesLongerThan120CharactersAreCutWithAnEllipsis) {
  const std::string prefix = "Solvane: keep awake indefinitely - ";  // 35 characters
  const std::string exact = prefix + std::string(85, 'x');
  EXPECT_EQ(AssertionName::make(withReason(std::string(85, 'x')), currentDate()), exact);
  const std::string cut = AssertionName::make(withReason(std::string(86, 'x')), currentDate());
  EXPECT_EQ(cut, prefix + std::string(82, 'x') + "...");
  EXPECT_EQ(cut.size(), 120u);
}

TEST(AssertionNameAsciiTest, FoldsCollapsesTrimsAndCuts) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string result;
  };
  const Case cases[] = {
      {.text = "", .max = 120, .result = ""},
      {.text = "   ", .max = 120, .result = ""},
      {.text = "\t a  \t  b \r\n", .max = 120, .result = "a b"},
      {.text = "đĐ", .max = 120, .result = "dD"},
      {.text = "\x7f\x01x", .max = 120, .result = "x"},
      {.text = "abcdefgh", .max = 8, .result = "abcdefgh"},
      {.text = "abcdefghi", .max = 8, .result = "abcde..."},
      {.text = "ab     cdefghi", .max = 8, .result = "ab cd..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AssertionName::asciiOnly(c.text, c.max), c.result);
  }
}

}  // namespace
}  // namespace solvane
