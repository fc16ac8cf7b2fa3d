// Points in time as the whole system uses them: UTC wall-clock instants with sub-second precision.
// Engine and rules take `now` as a Date so they can be driven by tests without the clock.
#ifndef SOLVANE_CORE_DATE_H_
#define SOLVANE_CORE_DATE_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

using Date = std::chrono::system_clock::time_point;

inline Date currentDate() { return std::chrono::system_clock::now(); }

// Seconds since 1970-01-01T00:00:00Z as a float, and back.
double secondsSinceEpoch(Date date);
Date dateFromSeconds(double secondsSinceEpoch);

// b - a in seconds.
double secondsBetween(Date a, Date b);
// date + seconds; the seconds may be fractional or negative.
Date addSeconds(Date date, double seconds);

// "2025-06-18T21:00:00Z": ISO 8601 internet date-time in UTC, whole seconds (truncated).
std::string isoString(Date date);
// Reads the form isoString writes (also with a fraction of a second or a numeric offset).
std::optional<Date> parseISODate(std::string_view text);

}  // namespace solvane

#endif  // SOLVANE_CORE_DATE_H_
