#include "core/date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace solvane {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;

// Days from civil date, proleptic Gregorian (Howard Hinnant's algorithm), avoiding timegm's locale
// and time-zone dependencies.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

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

double secondsSinceEpoch(Date date) {
  return duration<double>(date.time_since_epoch()).count();
}

namespace {

// Converting an out-of-range float to the clock's integer ticks is undefined; clamp to what a Date
// can hold (about +-292 years around 1970) and read NaN as the epoch.
Date::duration ticksFromSeconds(double seconds) {
  constexpr double limit = 9.2e9;
  if (!(seconds == seconds)) return Date::duration::zero();
  if (seconds > limit) seconds = limit;
  if (seconds < -limit) seconds = -limit;
  return duration_cast<Date::duration>(duration<double>(seconds));
}

}  // namespace

Date dateFromSeconds(double seconds) { return Date(ticksFromSeconds(seconds)); }

double secondsBetween(Date a, Date b) { return duration<double>(b - a).count(); }

Date addSeconds(Date date, double seconds) {
  // Keeps whole-tick precision for ordinary offsets; a sum beyond the representable range saturates.
  const Date::duration step = ticksFromSeconds(seconds);
  const auto since = date.time_since_epoch();
  if (step > Date::duration::zero() && since > Date::duration::max() - step) return Date::max();
  if (step < Date::duration::zero() && since < Date::duration::min() - step) return Date::min();
  return date + step;
}

std::string isoString(Date date) {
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
  int year, month, day, hour, minute, second;
  if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
      !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !readDigits(text, pos, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                  std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  double fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    double scale = 0.1;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += (text[pos] - '0') * scale;
      scale /= 10;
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
    offsetSeconds = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  double total = static_cast<double>(days) * 86400.0 + hour * 3600 + minute * 60 + second - offsetSeconds;
  // An offset can carry a four-digit year past what isoString writes back; refuse such instants.
  constexpr double firstInstant = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double lastInstant = 253402300799.0;   // 9999-12-31T23:59:59Z
  if (total < firstInstant || total > lastInstant) return std::nullopt;
  return addSeconds(dateFromSeconds(total), fraction);
}

}  // namespace solvane
