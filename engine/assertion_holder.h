// AssertionHolder: the power assertions of the running keep-awake session. The engine owns one for
// its whole life, calls hold() when a session starts (replacing the assertions of a running one) and
// release() when it stops; whatever is still held when the holder goes away is released then, so the
// assertions end with the engine and with the process.
#ifndef SOLVANE_ENGINE_ASSERTION_HOLDER_H_
#define SOLVANE_ENGINE_ASSERTION_HOLDER_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/power_holds.h"

namespace solvane {

class AssertionHolder {
 public:
  explicit AssertionHolder(platform::PowerHolds& holds = platform::defaultPowerHolds());
  ~AssertionHolder();
  AssertionHolder(const AssertionHolder&) = delete;
  AssertionHolder& operator=(const AssertionHolder&) = delete;

  // Releases what is held, then takes the display assertion (when `display`) and the system
  // assertion, both named `reason`. True when every assertion was created; one that fails does not
  // keep the other from being taken.
  bool hold(bool display, const std::string& reason);
  // Takes the system assertion that the last hold() could not take, leaving the others as they are.
  // True when the system assertion is held afterwards.
  bool holdSystemAgain(const std::string& reason);
  // Takes the hold that keeps closing the lid from suspending, named `reason`, beside the others;
  // nothing happens while it is held. True when it is held afterwards. hold() and release() give it
  // back with the rest, so it never outlives its session.
  bool holdLid(const std::string& reason);
  void releaseLid() { lid_.release(); }
  bool holdsLid() const { return lid_.held(); }
  // Why the last holdLid() could not take the lid hold; empty when it gave none.
  const std::string& lidRefusal() const { return lid_.refusal(); }
  // Releases every held assertion in creation order, the lid hold last.
  void release();
  // Why the last hold() could not take the system assertion; none when it holds it or holds nothing.
  const std::optional<std::string>& systemRefusal() const { return systemRefusal_; }

 private:
  // Takes the system hold; a refusal is kept for systemRefusal().
  bool takeSystem(const std::string& reason);

  platform::PowerHolds& holds_;
  std::vector<platform::PowerHold> held_;  // in creation order, at most two
  std::optional<std::string> systemRefusal_;
  platform::PowerHold lid_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_ASSERTION_HOLDER_H_
