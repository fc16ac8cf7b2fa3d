/*
 * Implements alarms with Qt timers: each alarm owns one single-shot timer that starts at once, and
 * destroying the alarm stops it.
 */
#include "interface/fenn_clock.h"

#include <QTimer>

namespace solvane {

namespace {

// Qt's timers run on CLOCK_MONOTONIC; a precise timer keeps the millisecond.
class TimerAlarm : public FennClock::Alarm {
 public:
  TimerAlarm(std::chrono::milliseconds delay, std::function<void()> fire) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // The callback lives in the timer's connection, so it is released together with the alarm.
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(delay);
  }

 private:
  QTimer timer_;
};

class MonotonicClock : public FennClock {
 public:
  std::unique_ptr<Alarm> after(std::chrono::milliseconds delay, std::function<void()> fire) override {
    return std::make_unique<TimerAlarm>(delay, std::move(fire));
  }
};

}  // namespace

FennClock& FennClock::monotonic() {
  static MonotonicClock clock;
  return clock;
}

}  // namespace solvane
