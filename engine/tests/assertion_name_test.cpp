#include "engine/assertion_name.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

namespace solvane {
namespace {

// Builds `until` as a local clock time in a fixed zone, so the expected "HH:mm" does not depend on
// the machine's zone.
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
      {{}, indefinitely},
      {untilThenSleep, "Solvane: keep awake until 23:30 (2h 00m), then sleep"},
      {appAndAgents, "Solvane: keep awake while Safari runs or while AI agents work"},
      {processDownloadsShutdown, "Solvane: keep awake while process 4242 runs or until downloads finish, then shutdown"},
      {agentsFalse, indefinitely},
      {allConditions,
       "Solvane: keep awake until 22:29 (59m) or while Xcode runs or while process 7 runs or until downloads finish "
       "or while ..."},  // the cut may leave a blank before the dots
      {foreignApp, "Solvane: keep awake while Cafe runs"},
      {withReason(" \t\n  "), indefinitely},
      {withReason("  Tải bản cập nhật  "), indefinitely + " - Tai ban cap nhat"},
      {withReason("Đồ họa"), indefinitely + " - Do hoa"},
      {withReason("a\nb"), indefinitely + " - ab"},
      {withReason("a   b"), indefinitely + " - a b"},
      {withReason("🚀 Launch"), indefinitely + " - Launch"},
      {withReason("ＦＵＬＬ　ｗｉｄｔｈ"), indefinitely + " - FULL width"},
      {withReason("Москва"), indefinitely + " - Moskva"},
      {withReason("東京"), indefinitely + " - dong jing"},
      {withReason("Größe — 100%"), indefinitely + " - Groe 100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssertionName::make(c.request, now), c.name);
  }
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
      {"", 120, ""},
      {"   ", 120, ""},
      {"\t a  \t  b \r\n", 120, "a b"},
      {"đĐ", 120, "dD"},
      {"\x7f\x01x", 120, "x"},
      {"abcdefgh", 8, "abcdefgh"},
      {"abcdefghi", 8, "abcde..."},
      {"ab     cdefghi", 8, "ab cd..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssertionName::asciiOnly(c.text, c.max), c.result) << c.text;
  }
}

}  // namespace
}  // namespace solvane
