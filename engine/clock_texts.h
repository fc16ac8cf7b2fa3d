// The two date texts of the engine's replies, the session summary and the status answer: the time of
// day alone, in the user's locale ("9:41 PM"), and a scheduled power action's date and time, always in
// US English ("Jun 18, 2025, 11:30 PM"). Both use the process's current time zone.
#ifndef SOLVANE_ENGINE_CLOCK_TEXTS_H_
#define SOLVANE_ENGINE_CLOCK_TEXTS_H_

#include <string>

#include "core/date.h"

namespace solvane::ClockTexts {

// The short time style of the process's locale.
std::string shortTime(Date date);

// Abbreviated date and short time in en_US.
std::string scheduleTime(Date date);

}  // namespace solvane::ClockTexts

#endif  // SOLVANE_ENGINE_CLOCK_TEXTS_H_
