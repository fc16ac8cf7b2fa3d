/*
 * Tests turning spans into short texts and reading durations, deadlines and clock times from typed
 * text. Durations need no calendar, whereas deadlines are read against an explicit now and an ICU
 * calendar, so the zone of the machine plays no part. Expected deadlines are built as wall-clock
 * times in that same zone or given as UTC texts, and both sides are compared as UTC texts. The
 * last test alone changes the process-wide default zone and has to put it back.
 */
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

// The calendar takes ownership of the zone created here. ICU answers an unknown zone name with a
// GMT zone instead of an error, so the status check would not catch a misspelt one.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale::getUS(), status);
  EXPECT_TRUE(U_SUCCESS(status));
  return calendar;
}

// A wall-clock time in the calendar's zone.
Date local(const icu::Calendar& calendar, int year, int month, int day, int hour, int minute) {
  // Works on a clone so the caller's calendar keeps its time.
  std::unique_ptr<icu::Calendar> cal(calendar.clone());
  // A calendar starts out with the current time. Without clearing, its milliseconds would stay in
  // the result and the comparisons would fail.
  cal->clear();
  // ICU counts months from 0, so June is passed as 5.
  cal->set(year, month - 1, day, hour, minute, 0);
  UErrorCode status = U_ZERO_ERROR;
  UDate millis = cal->getTime(status);
  EXPECT_TRUE(U_SUCCESS(status));
  return Date(std::chrono::milliseconds(static_cast<int64_t>(millis)));
}

// Dereferences the parsed value unchecked, so it is meant only for valid literals.
Date utc(const char* iso) { return *parseISODate(iso); }

// Results as UTC texts, so a failure shows readable times.
std::string text(std::optional<Date> date) { return date ? isoString(*date) : "nothing"; }

// Rounds to whole seconds first and then drops what is left below a minute: 59.5 becomes 60 and
// reads 1m, while 119 stays 1m. Hours do not turn into days, so 90000 gives 25h 00m. Negative and
// not-a-number spans read 0s.
TEST(TimeSpecTest, ShortDuration) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {.seconds = 0, .text = "0s"},
      {.seconds = 0.4, .text = "0s"},
      {.seconds = 0.5, .text = "1s"},
      {.seconds = 45, .text = "45s"},
      {.seconds = 59.5, .text = "1m"},
      {.seconds = 119, .text = "1m"},
      {.seconds = 3599.5, .text = "1h 00m"},
      {.seconds = 3900, .text = "1h 05m"},
      {.seconds = 90000, .text = "25h 00m"},
      {.seconds = -30, .text = "0s"},
      {.seconds = -0.5, .text = "0s"},
      {.seconds = std::nan(""), .text = "0s"},
      {.seconds = -inf, .text = "0s"},
      // Beyond the 64-bit range the count is held at its largest value.
      {.seconds = inf, .text = "2562047788015215h 30m"},
      {.seconds = 1e300, .text = "2562047788015215h 30m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.seconds));
    EXPECT_EQ(TimeSpec::shortDuration(Seconds(c.seconds)), c.text);
  }
}

// A number alone means minutes and may carry a sign, a fraction or an exponent: 1e3 is 1000
// minutes, or 60000 seconds. Once units appear, each number needs one and a sign is refused, so
// 1h30 and -5m give nothing. A unit must match to its end, which keeps 5ms from being read as 5m.
TEST(TimeSpecTest, Duration) {
  struct Case {
    // A std::string rather than a pointer, because some rows build their text from 400 repeated
    // digits.
    std::string text;
    std::optional<double> seconds;
  } cases[] = {
      {.text = "90m", .seconds = 5400},
      {.text = "90", .seconds = 5400},
      {.text = "1.5", .seconds = 90},
      {.text = "-5", .seconds = -300},
      {.text = "+5", .seconds = 300},
      {.text = "1e3", .seconds = 60000},
      {.text = "2h", .seconds = 7200},
      {.text = "1h30m", .seconds = 5400},
      {.text = "1 hour and 30 minutes", .seconds = 5400},
      {.text = "1h, 30m", .seconds = 5400},
      {.text = "in 45m", .seconds = 2700},
      {.text = "for 45 mins", .seconds = 2700},
      {.text = "for in 5m", .seconds = 300},
      {.text = "1.5h", .seconds = 5400},
      {.text = " \t2 HOURS\t", .seconds = 7200},
      {.text = "1h 5m 10s", .seconds = 3910},
      {.text = "2 hrs 3 secs", .seconds = 7203},
      {.text = "0m", .seconds = 0},
      {.text = "0", .seconds = 0},
      {.text = "5ms", .seconds = std::nullopt},
      {.text = "2 hoursx", .seconds = std::nullopt},
      {.text = "1h30", .seconds = std::nullopt},
      {.text = "1h 5", .seconds = std::nullopt},
      {.text = "h", .seconds = std::nullopt},
      {.text = "abc", .seconds = std::nullopt},
      {.text = "", .seconds = std::nullopt},
      {.text = "1.2.3h", .seconds = std::nullopt},
      {.text = "-5m", .seconds = std::nullopt},
      {.text = "5m and", .seconds = std::nullopt},
      {.text = "\n5m", .seconds = std::nullopt},
      {.text = "0x10", .seconds = std::nullopt},
      // Digits of other scripts and vulgar fractions are numeric but not decimal.
      {.text = "\u0665m", .seconds = std::nullopt},
      {.text = "\u00bdh", .seconds = std::nullopt},
      // Values that cannot become a point in time.
      {.text = "inf", .seconds = std::nullopt},
      {.text = "nan", .seconds = std::nullopt},
      {.text = "infinity", .seconds = std::nullopt},
      {.text = "1e300", .seconds = std::nullopt},
      {.text = "1e400", .seconds = std::nullopt},
      {.text = "99999999999999999999h", .seconds = std::nullopt},
      {.text = std::string(400, '9'), .seconds = std::nullopt},
      {.text = std::string(400, '9') + "m", .seconds = std::nullopt},
      {.text = "\xff\xfe"
               "5m",
       .seconds = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Seconds> span = TimeSpec::duration(c.text);
    // Compared as optionals to keep a valid 0 apart from text that was refused.
    EXPECT_EQ(span ? std::optional<double>(span->count()) : std::nullopt, c.seconds);
  }
}

// Text is tried as a duration before a clock time, so 7 means seven minutes and gives 21:07. A
// clock time that has passed moves to the next day unless the text says today or tonight. Spans of
// zero or less, which the duration parser accepts, give no deadline, and neither does 1e9 minutes,
// roughly 1,900 years.
TEST(TimeSpecTest, DeadlineFromAnEvening) {
  auto berlin = calendarIn("Europe/Berlin");
  // 21:00 splits the rows: 23:30 is still ahead and stays on the 18th, while 20:00 falls on the
  // 19th.
  const Date now = local(*berlin, 2025, 6, 18, 21, 0);
  struct Case {
    std::string text;
    int day;  // of June 2025; 0 for nothing
    int hour;
    int minute;
  } cases[] = {
      {.text = "2h", .day = 18, .hour = 23, .minute = 0},
      {.text = "7", .day = 18, .hour = 21, .minute = 7},
      {.text = "+5", .day = 18, .hour = 21, .minute = 5},
      {.text = "23:30", .day = 18, .hour = 23, .minute = 30},
      {.text = "20:00", .day = 19, .hour = 20, .minute = 0},
      {.text = "21:00", .day = 19, .hour = 21, .minute = 0},  // exactly now counts as passed
      {.text = "7am", .day = 19, .hour = 7, .minute = 0},
      {.text = "007:05", .day = 19, .hour = 7, .minute = 5},
      {.text = "12am", .day = 19, .hour = 0, .minute = 0},
      {.text = "12pm", .day = 19, .hour = 12, .minute = 0},
      {.text = "6:00 tomorrow", .day = 19, .hour = 6, .minute = 0},
      {.text = "tomorrow at 6am", .day = 19, .hour = 6, .minute = 0},
      {.text = "8pm today", .day = 18, .hour = 20, .minute = 0},  // in the past, returned as it is
      {.text = "tomorrow 9pm tonight", .day = 18, .hour = 21, .minute = 0},
      {.text = "midnight", .day = 19, .hour = 0, .minute = 0},
      {.text = "  Midnight Tomorrow\n", .day = 19, .hour = 0, .minute = 0},
      {.text = "noon tomorrow", .day = 19, .hour = 12, .minute = 0},
      {.text = "midday", .day = 19, .hour = 12, .minute = 0},
      {.text = "until 22:15", .day = 18, .hour = 22, .minute = 15},
      {.text = "until midnight", .day = 0, .hour = 0, .minute = 0},
      {.text = "at noon", .day = 0, .hour = 0, .minute = 0},
      {.text = "noonish", .day = 0, .hour = 0, .minute = 0},
      {.text = "24:00", .day = 0, .hour = 0, .minute = 0},
      {.text = "12:60", .day = 0, .hour = 0, .minute = 0},
      {.text = "0am", .day = 0, .hour = 0, .minute = 0},
      {.text = "13pm", .day = 0, .hour = 0, .minute = 0},
      {.text = "7.30pm", .day = 0, .hour = 0, .minute = 0},
      {.text = "7 a.m.", .day = 0, .hour = 0, .minute = 0},
      {.text = "7 tomorrow", .day = 0, .hour = 0, .minute = 0},
      {.text = "7:30:00", .day = 0, .hour = 0, .minute = 0},
      {.text = ":30", .day = 0, .hour = 0, .minute = 0},
      {.text = "7:", .day = 0, .hour = 0, .minute = 0},
      {.text = "-5", .day = 0, .hour = 0, .minute = 0},
      {.text = "0m", .day = 0, .hour = 0, .minute = 0},
      {.text = "", .day = 0, .hour = 0, .minute = 0},
      {.text = " \n", .day = 0, .hour = 0, .minute = 0},
      {.text = "\u0667:\u0663\u0660", .day = 0, .hour = 0, .minute = 0},
      {.text = "99999999999999999999999:00", .day = 0, .hour = 0, .minute = 0},
      {.text = "7:" + std::string(30, '0') + "1", .day = 19, .hour = 7, .minute = 1},
      {.text = "inf", .day = 0, .hour = 0, .minute = 0},
      {.text = "1e300", .day = 0, .hour = 0, .minute = 0},
      {.text = "1e9", .day = 0, .hour = 0, .minute = 0},
      {.text = std::string(400, '9'), .day = 0, .hour = 0, .minute = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = TimeSpec::deadline(c.text, now, *berlin);
    // Day 0 marks rows that must be refused; their hour and minute are not used.
    if (c.day == 0) {
      EXPECT_EQ(text(result), "nothing");
    } else {
      EXPECT_EQ(text(result), text(local(*berlin, 2025, 6, c.day, c.hour, c.minute)));
    }
  }
}

TEST(TimeSpecTest, DeadlineKeepsSubMinuteDurations) {
  auto berlin = calendarIn("Europe/Berlin");
  // The extra 250 milliseconds would be lost if the deadline were rounded to a second or a minute.
  // The expected result is 21:01:30.250.
  const Date now = local(*berlin, 2025, 6, 18, 21, 0) + std::chrono::milliseconds(250);
  EXPECT_EQ(TimeSpec::deadline("90s", now, *berlin), now + std::chrono::seconds(90));
}

// New York is 5 hours behind UTC in winter and 4 in summer, so 3:00 EDT is 07:00Z and the first
// 1:30 in November is 05:30Z. In the passed-gap row, now is 4:00 EDT, later than the 3:00 that
// stands in for 2:30, so the next day's real 2:30 is taken, at 06:30Z.
TEST(TimeSpecTest, ClockTimeAcrossDaylightSavingChanges) {
  auto newYork = calendarIn("America/New_York");
  struct Case {
    const char* name;
    Date now;
    const char* text;
    const char* expected;
  } cases[] = {
      // 2:00 to 3:00 does not exist on 2025-03-09: the first existing moment after is 3:00 EDT.
      {.name = "gap tomorrow",
       .now = local(*newYork, 2025, 3, 8, 20, 0),
       .text = "2:30 tomorrow",
       .expected = "2025-03-09T07:00:00Z"},
      {.name = "gap today",
       .now = local(*newYork, 2025, 3, 9, 0, 30),
       .text = "2:30am",
       .expected = "2025-03-09T07:00:00Z"},
      {.name = "passed gap moves to the next day's own 2:30",
       .now = utc("2025-03-09T08:00:00Z"),
       .text = "2:30",
       .expected = "2025-03-10T06:30:00Z"},
      {.name = "midnight before the gap",
       .now = local(*newYork, 2025, 3, 8, 20, 0),
       .text = "midnight",
       .expected = "2025-03-09T05:00:00Z"},
      // 1:00 to 2:00 happens twice on 2025-11-02: the first is EDT.
      {.name = "repeated hour",
       .now = local(*newYork, 2025, 11, 1, 20, 0),
       .text = "1:30 tomorrow",
       .expected = "2025-11-02T05:30:00Z"},
      {.name = "repeated hour today",
       .now = utc("2025-11-02T04:10:00Z"),
       .text = "1:30am",
       .expected = "2025-11-02T05:30:00Z"},
      {.name = "after the change",
       .now = local(*newYork, 2025, 11, 1, 20, 0),
       .text = "3:00 tomorrow",
       .expected = "2025-11-02T08:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(TimeSpec::deadline(c.text, c.now, *newYork)), c.expected);
  }
}

TEST(TimeSpecTest, CurrentCalendarFollowsTheProcessZone) {
  // createDefault returns a copy that the caller owns. Handing it to adoptDefault further down
  // passes that ownership back, so it is not deleted here.
  icu::TimeZone* previous = icu::TimeZone::createDefault();
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  auto calendar = TimeSpec::currentCalendar();
  // Restored before the first assertion, because a failing ASSERT leaves the test at once and
  // would keep Tokyo as the default for later tests.
  icu::TimeZone::adoptDefault(previous);
  ASSERT_NE(calendar, nullptr);
  // The calendar keeps Tokyo after the default is restored: 9:00 there is 00:00Z. Now is 21:00 in
  // Tokyo, so the time has passed, but today holds it on the same day.
  EXPECT_EQ(text(TimeSpec::clockTime("9:00 today", utc("2025-06-18T12:00:00Z"), *calendar)),
            "2025-06-18T00:00:00Z");
}

}  // namespace
}  // namespace solvane
