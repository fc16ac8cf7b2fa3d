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

// The first and last instants that isoString writes and parseISODate reads back to the second. The
// clock counts nanoseconds in 64 bits, which spans 1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z; a
// time from outside (a typed duration, a mailbox file) beyond them is refused, never moved to the edge.
inline constexpr Date kEarliestDate{std::chrono::ceil<std::chrono::seconds>(Date::duration::min())};
inline constexpr Date kLatestDate = Date::max();

// A span of time with a fraction of a second: a typed duration ("90m"), the time left, CPU time.
using Seconds = std::chrono::duration<double>;

// b - a, exact to the tick; two dates too far apart for the tick count are subtracted in floating
// point rather than overflowing.
Seconds timeBetween(Date a, Date b);
// date + span, which may be fractional or negative. A sum beyond a Date's range saturates, which is
// right for arithmetic on our own times only.
Date addSaturating(Date date, Seconds span);
// date + span, or none when the sum lies outside kEarliestDate...kLatestDate or the span is not
// finite.
std::optional<Date> laterBy(Date date, Seconds span);

// "2025-06-18T21:00:00Z": ISO 8601 internet date-time in UTC, whole seconds (truncated).
std::string isoString(Date date);
// Reads the form isoString writes (also with a fraction of a second or a numeric offset); none for
// an instant outside kEarliestDate...kLatestDate.
std::optional<Date> parseISODate(std::string_view text);

}  // namespace solvane

#endif  // SOLVANE_CORE_DATE_H_
