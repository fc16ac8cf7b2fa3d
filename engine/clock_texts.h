// The date texts of the engine's replies, the session summary, the status answer and the app's lines:
// the time of day alone ("9:41 PM", "21:41"), and a scheduled power action's date and time, always in
// US English words ("Jun 18, 2025, 11:30 PM"). Both use the process's current time zone, and both
// show the hours the way the user's clock does (hourClock), so one text or window never mixes the two.
#ifndef SOLVANE_ENGINE_CLOCK_TEXTS_H_
#define SOLVANE_ENGINE_CLOCK_TEXTS_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"

namespace solvane::ClockTexts {

enum class HourClock { h12, h24 };

// Whether a locale name names a region ("en_US.UTF-8" does; "C.UTF-8" and "en" do not).
bool namesRegion(std::string_view locale);

// The locale that decides how the user writes times: LC_ALL, else LC_TIME, else LANG, the first one
// set and not empty ("C" when none is).
std::string timeLocaleName();

// The clock a time locale asks for. A locale that names a region ("en_US.UTF-8", "de_DE") has its
// region's own. Without one ("C.UTF-8", "POSIX", "en") the desktop's clock decides where it says;
// else C and POSIX show 24 hours and a bare language its own clock.
HourClock hourClockFor(std::string_view timeLocale, std::optional<HourClock> desktop = std::nullopt);

// The process's clock; until useHourClock is called, hourClockFor(timeLocaleName()). Any thread.
HourClock hourClock();
void useHourClock(HourClock clock);

// The short time of the process's locale, in the process's clock.
std::string shortTime(Date date);

// Abbreviated date and short time in en_US, in the process's clock.
std::string scheduleTime(Date date);

}  // namespace solvane::ClockTexts

#endif  // SOLVANE_ENGINE_CLOCK_TEXTS_H_
