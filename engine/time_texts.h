// TimeSpec: the short time texts that people and agents type ("90m", "1h30m", "in 45m", "23:30", "7am",
// "6:00 tomorrow", "midnight") and the short remaining-time texts the status lines show ("45s",
// "5m", "1h 05m"). Read by the keep-awake and schedule argument checks and the schedule window;
// written by the session summary, the status answers, the assertion name and the menu lines.
//
// Every function is pure: "now" and the calendar (which carries the user's time zone) are passed in,
// so tests fix both. Texts that cannot be read, including numbers too large to become a point in
// time ("inf", "1e300"), give nothing.
#ifndef SOLVANE_ENGINE_TIME_TEXTS_H_
#define SOLVANE_ENGINE_TIME_TEXTS_H_

#include <unicode/calendar.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"

namespace solvane::TimeSpec {

// "45s", "5m", "1h 05m": whole seconds rounded half away from zero; negative and NaN give "0s",
// values beyond the 64-bit range are held at its largest value.
std::string shortDuration(Seconds span);

// The span "90m", "1h30m", "1 hour and 30 minutes", "for 45 mins" stands for; a bare number means
// minutes. Nothing when unreadable or when the magnitude exceeds what a Date can span.
std::optional<Seconds> duration(std::string_view text);

// A point in time for a duration from now ("2h", "7" = seven minutes) or a clock time ("23:30",
// "noon tomorrow").
std::optional<Date> deadline(std::string_view text, Date now, const icu::Calendar& calendar);

// A point in time for an already lower-cased clock time: "23:30", "7am", "6:00 tomorrow",
// "until 22:15". Without a day word a time at or before now means tomorrow.
std::optional<Date> clockTime(std::string_view text, Date now, const icu::Calendar& calendar);

// The Gregorian calendar in the process's time zone and locale, as ICU sees them.
std::unique_ptr<icu::Calendar> currentCalendar();

}  // namespace solvane::TimeSpec

#endif  // SOLVANE_ENGINE_TIME_TEXTS_H_
