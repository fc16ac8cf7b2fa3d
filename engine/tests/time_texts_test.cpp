#include "engine/time_texts.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace solvane {
namespace {

std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale::getUS(), status);
  EXPECT_TRUE(U_SUCCESS(status));
  return calendar;
}

// A wall-clock time in the calendar's zone.
Date local(const icu::Calendar& calendar, int year, int month, int day, int hour, int minute) {
  std::unique_ptr<icu::Calendar> cal(calendar.clone());
  cal->clear();
  cal->set(year, month - 1, day, hour, minute, 0);
  UErrorCode status = U_ZERO_ERROR;
  UDate millis = cal->getTime(status);
  EXPECT_TRUE(U_SUCCESS(status));
  return Date(std::chrono::milliseconds(static_cast<int64_t>(millis)));
}

Date utc(const char* iso) { return *parseISODate(iso); }

// Results as UTC texts, so a failure shows readable times.
std::string text(std::optional<Date> date) { return date ? isoString(*date) : "nothing"; }

TEST(TimeSpecTest, ShortDuration) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0s"},
      {0.4, "0s"},
      {0.5, "1s"},
      {45, "45s"},
      {59.5, "1m"},
      {119, "1m"},
      {3599.5, "1h 00m"},
      {3900, "1h 05m"},
      {90000, "25h 00m"},
      {-30, "0s"},
      {-0.5, "0s"},
      {std::nan(""), "0s"},
      {-inf, "0s"},
      // Beyond the 64-bit range the count is held at its largest value.
      {inf, "2562047788015215h 30m"},
      {1e300, "2562047788015215h 30m"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeSpec::shortDuration(Seconds(c.seconds)), c.text) << c.seconds;
}

TEST(TimeSpecTest, Duration) {
  struct Case {
    std::string text;
    std::optional<double> seconds;
  } cases[] = {
      {"90m", 5400},
      {"90", 5400},
      {"1.5", 90},
      {"-5", -300},
      {"+5", 300},
      {"1e3", 60000},
      {"2h", 7200},
      {"1h30m", 5400},
      {"1 hour and 30 minutes", 5400},
      {"1h, 30m", 5400},
      {"in 45m", 2700},
      {"for 45 mins", 2700},
      {"for in 5m", 300},
      {"1.5h", 5400},
      {" \t2 HOURS\t", 7200},
      {"1h 5m 10s", 3910},
      {"2 hrs 3 secs", 7203},
      {"0m", 0},
      {"0", 0},
      {"5ms", std::nullopt},
      {"2 hoursx", std::nullopt},
      {"1h30", std::nullopt},
      {"1h 5", std::nullopt},
      {"h", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1.2.3h", std::nullopt},
      {"-5m", std::nullopt},
      {"5m and", std::nullopt},
      {"\n5m", std::nullopt},
      {"0x10", std::nullopt},
      // Digits of other scripts and vulgar fractions are numeric but not decimal.
      {"\u0665m", std::nullopt},
      {"\u00bdh", std::nullopt},
      // Values that cannot become a point in time.
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"infinity", std::nullopt},
      {"1e300", std::nullopt},
      {"1e400", std::nullopt},
      {"99999999999999999999h", std::nullopt},
      {std::string(400, '9'), std::nullopt},
      {std::string(400, '9') + "m", std::nullopt},
      {"\xff\xfe"
       "5m",
       std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Seconds> span = TimeSpec::duration(c.text);
    EXPECT_EQ(span ? std::optional<double>(span->count()) : std::nullopt, c.seconds) << c.text;
  }
}

TEST(TimeSpecTest, DeadlineFromAnEvening) {
  auto berlin = calendarIn("Europe/Berlin");
  const Date now = local(*berlin, 2025, 6, 18, 21, 0);
  struct Case {
    std::string text;
    int day;  // of June 2025; 0 for nothing
    int hour;
    int minute;
  } cases[] = {
      {"2h", 18, 23, 0},
      {"7", 18, 21, 7},
      {"+5", 18, 21, 5},
      {"23:30", 18, 23, 30},
      {"20:00", 19, 20, 0},
      {"21:00", 19, 21, 0},  // exactly now counts as passed
      {"7am", 19, 7, 0},
      {"007:05", 19, 7, 5},
      {"12am", 19, 0, 0},
      {"12pm", 19, 12, 0},
      {"6:00 tomorrow", 19, 6, 0},
      {"tomorrow at 6am", 19, 6, 0},
      {"8pm today", 18, 20, 0},  // in the past, returned as it is
      {"tomorrow 9pm tonight", 18, 21, 0},
      {"midnight", 19, 0, 0},
      {"  Midnight Tomorrow\n", 19, 0, 0},
      {"noon tomorrow", 19, 12, 0},
      {"midday", 19, 12, 0},
      {"until 22:15", 18, 22, 15},
      {"until midnight", 0, 0, 0},
      {"at noon", 0, 0, 0},
      {"noonish", 0, 0, 0},
      {"24:00", 0, 0, 0},
      {"12:60", 0, 0, 0},
      {"0am", 0, 0, 0},
      {"13pm", 0, 0, 0},
      {"7.30pm", 0, 0, 0},
      {"7 a.m.", 0, 0, 0},
      {"7 tomorrow", 0, 0, 0},
      {"7:30:00", 0, 0, 0},
      {":30", 0, 0, 0},
      {"7:", 0, 0, 0},
      {"-5", 0, 0, 0},
      {"0m", 0, 0, 0},
      {"", 0, 0, 0},
      {" \n", 0, 0, 0},
      {"\u0667:\u0663\u0660", 0, 0, 0},
      {"99999999999999999999999:00", 0, 0, 0},
      {"7:" + std::string(30, '0') + "1", 19, 7, 1},
      {"inf", 0, 0, 0},
      {"1e300", 0, 0, 0},
      {"1e9", 0, 0, 0},
      {std::string(400, '9'), 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto result = TimeSpec::deadline(c.text, now, *berlin);
    if (c.day == 0) {
      EXPECT_EQ(text(result), "nothing") << c.text;
    } else {
      EXPECT_EQ(text(result), text(local(*berlin, 2025, 6, c.day, c.hour, c.minute))) << c.text;
    }
  }
}

TEST(TimeSpecTest, DeadlineKeepsSubMinuteDurations) {
  auto berlin = calendarIn("Europe/Berlin");
  const Date now = local(*berlin, 2025, 6, 18, 21, 0) + std::chrono::milliseconds(250);
  EXPECT_EQ(TimeSpec::deadline("90s", now, *berlin), now + std::chrono::seconds(90));
}

TEST(TimeSpecTest, ClockTimeAcrossDaylightSavingChanges) {
  auto newYork = calendarIn("America/New_York");
  struct Case {
    const char* name;
    Date now;
    const char* text;
    const char* expected;
  } cases[] = {
      // 2:00 to 3:00 does not exist on 2025-03-09: the first existing moment after is 3:00 EDT.
      {"gap tomorrow", local(*newYork, 2025, 3, 8, 20, 0), "2:30 tomorrow", "2025-03-09T07:00:00Z"},
      {"gap today", local(*newYork, 2025, 3, 9, 0, 30), "2:30am", "2025-03-09T07:00:00Z"},
      {"passed gap moves to the next day's own 2:30", utc("2025-03-09T08:00:00Z"), "2:30",
       "2025-03-10T06:30:00Z"},
      {"midnight before the gap", local(*newYork, 2025, 3, 8, 20, 0), "midnight", "2025-03-09T05:00:00Z"},
      // 1:00 to 2:00 happens twice on 2025-11-02: the first is EDT.
      {"repeated hour", local(*newYork, 2025, 11, 1, 20, 0), "1:30 tomorrow", "2025-11-02T05:30:00Z"},
      {"repeated hour today", utc("2025-11-02T04:10:00Z"), "1:30am", "2025-11-02T05:30:00Z"},
      {"after the change", local(*newYork, 2025, 11, 1, 20, 0), "3:00 tomorrow", "2025-11-02T08:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(TimeSpec::deadline(c.text, c.now, *newYork)), c.expected) << c.name;
  }
}

TEST(TimeSpecTest, CurrentCalendarFollowsTheProcessZone) {
  icu::TimeZone* previous = icu::TimeZone::createDefault();
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  auto calendar = TimeSpec::currentCalendar();
  icu::TimeZone::adoptDefault(previous);
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(text(TimeSpec::clockTime("9:00 today", utc("2025-06-18T12:00:00Z"), *calendar)),
            "2025-06-18T00:00:00Z");
}

}  // namespace
}  // namespace solvane
