// Test support: a FennClock whose time moves only when the test says so. Alarms fire in the order of
// their wake-up times, inside advance(); an alarm destroyed before then never fires.
#ifndef SOLVANE_INTERFACE_TESTING_MANUAL_FENN_CLOCK_H_
#define SOLVANE_INTERFACE_TESTING_MANUAL_FENN_CLOCK_H_

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "interface/fenn_clock.h"

namespace solvane::test_support {

class ManualFennClock : public FennClock {
 public:
  using Duration = std::chrono::milliseconds;

  ManualFennClock() = default;
  ManualFennClock(const ManualFennClock&) = delete;
  ManualFennClock& operator=(const ManualFennClock&) = delete;

  std::unique_ptr<Alarm> after(Duration delay, std::function<void()> fire) override {
    auto pending = std::make_shared<Pending>(Pending{now_ + delay, nextOrder_++, std::move(fire)});
    pending_.push_back(pending);
    return std::make_unique<Handle>(pending);
  }

  Duration now() const { return now_; }
  // Moves time forward by `step`, firing every alarm that comes due on the way, each at its own time.
  void advance(Duration step) {
    const Duration end = now_ + step;
    while (true) {
      std::erase_if(pending_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
      auto next = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
        auto x = a.lock(), y = b.lock();
        return x->due < y->due || (x->due == y->due && x->order < y->order);
      });
      if (next == pending_.end()) break;
      std::shared_ptr<Pending> due = next->lock();
      if (due->due > end) break;
      pending_.erase(next);
      now_ = due->due;
      due->fired = true;
      due->fire();
    }
    now_ = end;
  }
  // Alarms that are still waiting.
  int waiting() const {
    return static_cast<int>(std::count_if(pending_.begin(), pending_.end(), [](const auto& p) {
      auto pending = p.lock();
      return pending && !pending->fired;
    }));
  }

 private:
  struct Pending {
    Duration due;
    long order;
    std::function<void()> fire;
    bool fired = false;
  };
  class Handle : public Alarm {
   public:
    explicit Handle(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}

   private:
    std::shared_ptr<Pending> pending_;
  };

  Duration now_{0};
  long nextOrder_ = 0;
  std::vector<std::weak_ptr<Pending>> pending_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_INTERFACE_TESTING_MANUAL_FENN_CLOCK_H_
