// Fixes the process's clock (ClockTexts::useHourClock) for one test and puts the previous one back.
#ifndef SOLVANE_ENGINE_TESTING_SCOPED_HOUR_CLOCK_H_
#define SOLVANE_ENGINE_TESTING_SCOPED_HOUR_CLOCK_H_

#include "engine/clock_texts.h"

namespace solvane::test_support {

class ScopedHourClock {
 public:
  explicit ScopedHourClock(ClockTexts::HourClock clock) { ClockTexts::useHourClock(clock); }
  ~ScopedHourClock() { ClockTexts::useHourClock(previous_); }
  ScopedHourClock(const ScopedHourClock&) = delete;
  ScopedHourClock& operator=(const ScopedHourClock&) = delete;

 private:
  ClockTexts::HourClock previous_ = ClockTexts::hourClock();
};

}  // namespace solvane::test_support

#endif  // SOLVANE_ENGINE_TESTING_SCOPED_HOUR_CLOCK_H_
