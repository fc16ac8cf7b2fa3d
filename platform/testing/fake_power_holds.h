// Test support for the power holds: holds that cost nothing and tell the test what was taken and
// given back, for the engine's assertion holder and everything built on it.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_POWER_HOLDS_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_POWER_HOLDS_H_

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/power_holds.h"

namespace solvane::test_support {

// Records every hold in `events`, in order: "take system <name>", "take display <name>" or "take lid <name>",
// "fail <kind>" for a kind listed in `failing` (its hold is refused: "no <kind> hold here"), and "release
// <kind> <name>" when a hold ends. Its holds refer to it, so it outlives them. Not for use from two threads
// at once.
class FakePowerHolds : public platform::PowerHolds {
 public:
  // Every kind: holds that can never be taken, as on a machine without logind or a session bus.
  static inline const std::set<std::string> kEveryKind = {"system", "display", "lid"};

  explicit FakePowerHolds(std::set<std::string> failing = {}) : failing(std::move(failing)) {}
  FakePowerHolds(const FakePowerHolds&) = delete;
  FakePowerHolds& operator=(const FakePowerHolds&) = delete;

  std::vector<std::string> events;
  std::set<std::string> failing;  // the kinds ("system", "display", "lid") whose holds cannot be created
  std::string refusal;            // the system's reason for those; empty: "no <kind> hold here"

  platform::PowerHold holdSystem(const std::string& name) override { return take("system", name); }
  platform::PowerHold holdDisplay(const std::string& name) override { return take("display", name); }
  platform::PowerHold holdLidSwitch(const std::string& name) override { return take("lid", name); }

  // The holds in place now.
  int active() const { return active_; }
  // The holds taken so far, oldest first, each as "<kind> <name>".
  std::vector<std::string> taken() const {
    std::vector<std::string> result;
    for (const std::string& event : events) {
      if (event.starts_with("take ")) result.push_back(event.substr(5));
    }
    return result;
  }

 private:
  class Token : public platform::PowerHold::Token {
   public:
    Token(FakePowerHolds& holds, std::string what) : holds_(holds), what_(std::move(what)) {
      ++holds_.active_;
    }
    ~Token() override {
      --holds_.active_;
      holds_.events.push_back("release " + what_);
    }

   private:
    FakePowerHolds& holds_;
    std::string what_;
  };

  platform::PowerHold take(const std::string& kind, const std::string& name) {
    if (failing.count(kind)) {
      events.push_back("fail " + kind);
      return platform::PowerHold::refused(refusal.empty() ? "no " + kind + " hold here" : refusal);
    }
    events.push_back("take " + kind + " " + name);
    return platform::PowerHold(std::make_unique<Token>(*this, kind + " " + name));
  }

  int active_ = 0;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_POWER_HOLDS_H_
