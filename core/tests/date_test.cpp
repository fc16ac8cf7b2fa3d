#include "core/date.h"

#include <gtest/gtest.h>

#include <limits>

namespace solvane {
namespace {

TEST(DateTest, IsoRoundTripAndForms) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2025-06-18T21:00:00Z", 1750280400},
      {"2025-06-18T21:00:00.750Z", 1750280400.75},
      {"2025-06-18T23:00:00+02:00", 1750280400},
      {"1969-12-31T23:59:59Z", -1},
      {"2025-02-30T00:00:00Z", std::nullopt},
      {"2025-06-18 21:00:00Z", std::nullopt},
      {"2025-06-18T21:00:00", std::nullopt},
      {"2025-06-18T21:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
      {"9999-12-31T23:59:59-01:00", std::nullopt},
      {"0001-01-01T00:30:00+01:00", std::nullopt},
  };
  for (const auto& c : cases) {
    auto date = parseISODate(c.text);
    ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text;
    if (date) {
      EXPECT_DOUBLE_EQ(secondsSinceEpoch(*date), *c.seconds) << c.text;
    }
  }
}

TEST(DateTest, IsoStringTruncatesToWholeSeconds) {
  EXPECT_EQ(isoString(dateFromSeconds(1750280400.9)), "2025-06-18T21:00:00Z");
  EXPECT_EQ(isoString(dateFromSeconds(-0.5)), "1969-12-31T23:59:59Z");
}

TEST(DateTest, HugeOrInvalidSecondsSaturateInsteadOfOverflowing) {
  const Date now = dateFromSeconds(1750280400);
  for (double seconds : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    (void)dateFromSeconds(seconds);
    (void)addSeconds(now, seconds);
  }
  EXPECT_EQ(addSeconds(now, 60), now + std::chrono::seconds(60));
  EXPECT_GT(addSeconds(now, 1e300), now);
  EXPECT_LT(addSeconds(now, -1e300), now);
}

}  // namespace
}  // namespace solvane
