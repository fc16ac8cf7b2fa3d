// Waiting on the monotonic clock for the kit's timed components (the toast's 2.5-second stay). The
// real clock is a Qt precise timer on the GUI thread; tests hand a component a manual clock
// (interface/testing/manual_fenn_clock.h) and move its time themselves.
#ifndef SOLVANE_INTERFACE_FENN_CLOCK_H_
#define SOLVANE_INTERFACE_FENN_CLOCK_H_

#include <chrono>
#include <functional>
#include <memory>

namespace solvane {

class FennClock {
 public:
  // One pending wake-up; destroying it cancels the wake-up if it has not come yet.
  class Alarm {
   public:
    virtual ~Alarm() = default;
  };

  virtual ~FennClock() = default;
  // Calls `fire` once, on the GUI thread, when `delay` has passed.
  virtual std::unique_ptr<Alarm> after(std::chrono::milliseconds delay, std::function<void()> fire) = 0;

  // The process's monotonic clock.
  static FennClock& monotonic();
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_CLOCK_H_
