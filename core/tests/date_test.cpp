/*
 * Checks the conversions between ISO 8601 text, seconds since 1970 and clock dates, plus the
 * arithmetic on those dates. The clock counts signed 64-bit nanoseconds, so much of the work is at
 * its two ends, in 1677 and 2262. Parsing and laterBy report a result that does not fit as an
 * empty optional, while addSaturating still returns a date. Most tests walk a table of cases and
 * name the current row with SCOPED_TRACE, so a failure shows which row broke.
 */
#include "core/date.h"

#include <gtest/gtest.h>

#include <limits>

namespace solvane {
namespace {

TEST(DateTest, IsoRoundTripAndForms) {
  // An empty seconds means the text must be refused. Offsets are subtracted to reach UTC, so 23:00
  // at +02:00 is the same instant as 21:00Z. The last two rows leave years 1 to 9999 once
  // converted.
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {.text = "1970-01-01T00:00:00Z", .seconds = 0},
      {.text = "2025-06-18T21:00:00Z", .seconds = 1750280400},
      {.text = "2025-06-18T21:00:00.750Z", .seconds = 1750280400.75},
      {.text = "2025-06-18T23:00:00+02:00", .seconds = 1750280400},
      {.text = "1969-12-31T23:59:59Z", .seconds = -1},
      {.text = "2025-02-30T00:00:00Z", .seconds = std::nullopt},
      {.text = "2025-06-18 21:00:00Z", .seconds = std::nullopt},
      {.text = "2025-06-18T21:00:00", .seconds = std::nullopt},
      {.text = "2025-06-18T21:00:00Zjunk", .seconds = std::nullopt},
      {.text = "", .seconds = std::nullopt},
      {.text = "9999-12-31T23:59:59-01:00", .seconds = std::nullopt},
      {.text = "0001-01-01T00:30:00+01:00", .seconds = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto date = parseISODate(c.text);
    // ASSERT stops the test on a mismatch, so *c.seconds below is read only when it holds a value.
    ASSERT_EQ(date.has_value(), c.seconds.has_value());
    if (date) {
      EXPECT_DOUBLE_EQ(secondsSinceEpoch(*date), *c.seconds);
    }
  }
}

// Builds an expected date from an exact nanosecond count, avoiding the rounding of a double.
Date ticks(int64_t count) { return Date(Date::duration(count)); }

// Instants the clock cannot hold are refused, not moved to its first or last tick; fractions are kept
// to the tick.
TEST(DateTest, IsoDatesOutsideTheClockAreRefused) {
  struct Case {
    const char* text;
    std::optional<Date> date;
  };
  // The lower limit is a whole second, so 00:12:43.999 is refused. Digits past the ninth are
  // dropped, not rounded: .1234567899 ends in 789. Fractions count forward even before 1970:
  // 23:59:59.25 is -1 + 0.25 = -0.75 s.
  const Case cases[] = {
      {.text = "1677-09-21T00:12:44Z", .date = kEarliestDate},
      {.text = "1677-09-21T00:12:43.999Z", .date = std::nullopt},
      {.text = "1677-09-21T01:12:43+01:00", .date = std::nullopt},
      {.text = "1000-01-01T00:00:00Z", .date = std::nullopt},
      {.text = "0001-01-01T00:00:00Z", .date = std::nullopt},
      {.text = "2262-04-11T23:47:16Z", .date = ticks(9223372036000000000)},
      {.text = "2262-04-11T23:47:16.854775807Z", .date = kLatestDate},
      {.text = "2262-04-11T23:47:16.854775808Z", .date = std::nullopt},
      {.text = "2262-04-11T23:47:17Z", .date = std::nullopt},
      {.text = "2262-04-11T22:47:17-01:00", .date = std::nullopt},
      {.text = "9999-12-31T23:59:59Z", .date = std::nullopt},
      {.text = "2025-06-18T21:00:00.123456789Z", .date = ticks(1750280400123456789)},
      {.text = "2025-06-18T21:00:00.1234567899Z", .date = ticks(1750280400123456789)},
      {.text = "1969-12-31T23:59:59.25Z", .date = ticks(-750000000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseISODate(c.text), c.date);
  }
  EXPECT_EQ(isoString(kEarliestDate), "1677-09-21T00:12:44Z");
  // isoString drops the fraction, so the latest date comes back 854775807 ticks earlier.
  EXPECT_EQ(parseISODate(isoString(kLatestDate)), ticks(9223372036000000000));
}

TEST(DateTest, LaterByRefusesSumsOutsideTheClock) {
  const Date now = dateFromSeconds(1750280400);
  const double toLatest = timeBetween(now, kLatestDate).count();
  struct Case {
    const char* name;
    Date date;
    double seconds;
    std::optional<Date> expected;
  };
  // In the row across the epoch, the 1e10 s offset is itself too large for 64-bit nanoseconds, yet
  // the sum, 776627964 s, fits. Turning the offset into ticks before adding would overflow.
  const Case cases[] = {
      {.name = "a minute", .date = now, .seconds = 60, .expected = now + std::chrono::seconds(60)},
      {.name = "back and fractional",
       .date = now,
       .seconds = -1.25,
       .expected = now - std::chrono::milliseconds(1250)},
      {.name = "a century",
       .date = now,
       .seconds = 100 * 365 * 86400.0,
       .expected = now + std::chrono::seconds(100LL * 365 * 86400)},
      {.name = "past the last tick", .date = now, .seconds = toLatest + 1, .expected = std::nullopt},
      {.name = "before the first second", .date = now, .seconds = -1.2e10, .expected = std::nullopt},
      {.name = "across the epoch from the first second",
       .date = kEarliestDate,
       .seconds = 1e10,
       .expected = ticks((10'000'000'000LL - 9'223'372'036LL) * 1'000'000'000)},
      {.name = "huge", .date = now, .seconds = 1e300, .expected = std::nullopt},
      {.name = "infinite",
       .date = now,
       .seconds = std::numeric_limits<double>::infinity(),
       .expected = std::nullopt},
      {.name = "not a number",
       .date = now,
       .seconds = std::numeric_limits<double>::quiet_NaN(),
       .expected = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(laterBy(c.date, Seconds(c.seconds)), c.expected);
  }
  EXPECT_EQ(laterBy(kLatestDate, Seconds(0)), kLatestDate);
  // Must land on the exact last tick; near 9.2e9 s a double moves in steps of about 2
  // microseconds, so a sum held in double seconds would miss it.
  EXPECT_EQ(laterBy(kLatestDate - std::chrono::seconds(1), Seconds(1)), kLatestDate);
  EXPECT_EQ(laterBy(kEarliestDate, Seconds(-1e-9)), std::nullopt);
}

TEST(DateTest, TimeBetweenIsExactAndNeverOverflows) {
  const Date now = dateFromSeconds(1750280400);
  // About 1.8e10 s, twice what a signed 64-bit nanosecond count can hold, so plain tick
  // subtraction would overflow.
  const double span = 9'223'372'036.854775807 + 9'223'372'036.0;  // from the first second to the last tick
  struct Case {
    const char* name;
    Date a;
    Date b;
    double seconds;
  };
  // The result is positive when b is later than a. Subtracting two double second counts would lose
  // the single tick, as doubles near 1750280400 are about 2.4e-7 apart.
  const Case cases[] = {
      {.name = "one tick apart", .a = now, .b = now + Date::duration(1), .seconds = 1e-9},
      {.name = "two minutes back", .a = now, .b = now - std::chrono::seconds(120), .seconds = -120},
      {.name = "the whole clock", .a = kEarliestDate, .b = kLatestDate, .seconds = span},
      {.name = "the whole clock backwards", .a = kLatestDate, .b = kEarliestDate, .seconds = -span},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(timeBetween(c.a, c.b).count(), c.seconds);
  }
}

TEST(DateTest, IsoStringTruncatesToWholeSeconds) {
  EXPECT_EQ(isoString(dateFromSeconds(1750280400.9)), "2025-06-18T21:00:00Z");
  // Rounds towards the earlier second; cutting towards zero would give 1970-01-01T00:00:00Z.
  EXPECT_EQ(isoString(dateFromSeconds(-0.5)), "1969-12-31T23:59:59Z");
}

TEST(DateTest, HugeOrInvalidSecondsSaturateInsteadOfOverflowing) {
  const Date now = dateFromSeconds(1750280400);
  // Results are discarded because these calls only have to complete; the direction of saturation
  // is checked below for the finite values.
  for (double seconds :
       {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    (void)dateFromSeconds(seconds);
    (void)addSaturating(now, Seconds(seconds));
  }
  EXPECT_EQ(addSaturating(now, std::chrono::seconds(60)), now + std::chrono::seconds(60));
  EXPECT_GT(addSaturating(now, Seconds(1e300)), now);
  EXPECT_LT(addSaturating(now, Seconds(-1e300)), now);
}

}  // namespace
}  // namespace solvane
