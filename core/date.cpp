/*
 * Converts instants to and from seconds and ISO 8601 text, and does date arithmetic that stays
 * defined at the edges of the clock's range. Two policies run side by side. dateFromSeconds and
 * addSaturating clamp to what a Date can hold, while laterBy and parseISODate go through
 * dateFromTicks, which gives none for a result out of range. The latter two build their tick
 * counts in 128 bits, so the range check comes before any narrowing.
 */
#include "core/date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace solvane {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;

// Days from civil date, proleptic Gregorian (Howard Hinnant's algorithm), avoiding timegm's locale
// and time-zone dependencies.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day is the last day of its year. 1970-01-01 becomes month
  // index 10 of 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives
  // 0.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down; January of
  // year 0 arrives as -1 and must land in era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Takes exactly `count` ASCII digits. On failure neither pos nor out has changed.
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  out = value;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

double secondsSinceEpoch(Date date) { return duration<double>(date.time_since_epoch()).count(); }

namespace {

// Converting an out-of-range float to the clock's integer ticks is undefined; clamp to what a Date
// can hold (about +-292 years around 1970) and read NaN as the epoch.
Date::duration ticksFromSeconds(double seconds) {
  constexpr double limit = 9.2e9;
  // Only NaN differs from itself, and it would pass both limit tests below.
  if (!(seconds == seconds)) return Date::duration::zero();
  if (seconds > limit) seconds = limit;
  if (seconds < -limit) seconds = -limit;
  return duration_cast<Date::duration>(duration<double>(seconds));
}

}  // namespace

Date dateFromSeconds(double seconds) { return Date(ticksFromSeconds(seconds)); }

Seconds timeBetween(Date a, Date b) {
  Date::rep ticks = 0;
  // Integer subtraction keeps single ticks, which two separate conversions to floating-point
  // seconds would round away for present-day dates.
  if (!__builtin_sub_overflow(b.time_since_epoch().count(), a.time_since_epoch().count(), &ticks)) {
    return Date::duration(ticks);
  }
  return Seconds(b.time_since_epoch()) - Seconds(a.time_since_epoch());
}

namespace {

static_assert(Date::period::num == 1, "ticks are a whole fraction of a second");
constexpr int64_t kTicksPerSecond = Date::period::den;

// A tick count as a Date, or none outside kEarliestDate...kLatestDate. Wide enough for any sum of a
// Date and a span of a few hundred years.
std::optional<Date> dateFromTicks(__int128 ticks) {
  if (ticks < kEarliestDate.time_since_epoch().count() || ticks > kLatestDate.time_since_epoch().count()) {
    return std::nullopt;
  }
  return Date(Date::duration(static_cast<Date::rep>(ticks)));
}

}  // namespace

std::optional<Date> laterBy(Date date, Seconds span) {
  const double seconds = span.count();
  // Far beyond the whole span either way; also keeps the products below within 128 bits.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) return std::nullopt;
  // Whole seconds are multiplied as integers, because a large tick count has more digits than a
  // double holds. Both parts carry the span's sign: -1.5 gives -1 second and minus half a second
  // of ticks.
  const double whole = std::trunc(seconds);
  const __int128 step = static_cast<__int128>(whole) * kTicksPerSecond +
                        static_cast<__int128>((seconds - whole) * static_cast<double>(kTicksPerSecond));
  return dateFromTicks(static_cast<__int128>(date.time_since_epoch().count()) + step);
}

Date addSaturating(Date date, Seconds span) {
  // Keeps whole-tick precision for ordinary offsets; a sum beyond the representable range saturates.
  const Date::duration step = ticksFromSeconds(span.count());
  const auto since = date.time_since_epoch();
  // The limit is moved by the step instead of adding first, since the sum itself could overflow.
  if (step > Date::duration::zero() && since > Date::duration::max() - step) return Date::max();
  if (step < Date::duration::zero() && since < Date::duration::min() - step) return Date::min();
  return date + step;
}

std::string isoString(Date date) {
  // Floor, not a cast, which would round toward 1970: half a second before the epoch has to print
  // as 1969-12-31T23:59:59Z.
  auto secs = std::chrono::floor<std::chrono::seconds>(date);
  auto days = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day ymd{days};
  std::chrono::hh_mm_ss hms{secs - days};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

std::optional<Date> parseISODate(std::string_view text) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
      !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !readDigits(text, pos, 2, second)) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds and simply carries over, so 23:59:60 becomes
  // 00:00:00 of the next day.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                  std::chrono::day{static_cast<unsigned>(day)}};
  // Catches days the month lacks, such as 30 February.
  if (!ymd.ok()) return std::nullopt;
  // The fraction in whole ticks; digits finer than a tick are dropped.
  int64_t fractionTicks = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // Each digit is worth a tenth of the one before: with nanosecond ticks ".25" adds 200000000
    // and 50000000. Once scale reaches 0, further digits add nothing, so a long fraction cannot
    // overflow.
    int64_t scale = kTicksPerSecond;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      scale /= 10;
      fractionTicks += (text[pos] - '0') * scale;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!readDigits(text, pos, 2, oh) || !expect(text, pos, ':') || !readDigits(text, pos, 2, om)) {
      return std::nullopt;
    }
    // Subtracted from the local time below: 21:00:00+02:00 is 19:00:00Z.
    offsetSeconds = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  // Year 9999 is about 2.5e11 seconds, whose nanoseconds exceed 64 bits, hence the wide product
  // before the range check.
  return dateFromTicks(static_cast<__int128>(seconds) * kTicksPerSecond + fractionTicks);
}

}  // namespace solvane
