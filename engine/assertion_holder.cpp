/*
 * Owns the power holds that keep the machine awake and gives them back on release or destruction.
 * hold starts by releasing everything, the lid hold included, so holdLid has to be called after
 * it. systemRefusal_ is set only while the latest system hold was refused, and holdSystemAgain
 * tries again only then.
 */
#include "engine/assertion_holder.h"

namespace solvane {

AssertionHolder::AssertionHolder(platform::PowerHolds& holds) : holds_(holds) {}

AssertionHolder::~AssertionHolder() { release(); }

bool AssertionHolder::hold(bool display, const std::string& reason) {
  release();
  bool created = true;
  auto keep = [&](platform::PowerHold hold) {
    if (hold) {
      held_.push_back(std::move(hold));
    } else {
      created = false;
    }
  };
  // A refused display hold does not stop the system hold from being tried; the result is true only
  // if each hold asked for was granted.
  if (display) keep(holds_.holdDisplay(reason));
  if (!takeSystem(reason)) created = false;
  return created;
}

bool AssertionHolder::holdSystemAgain(const std::string& reason) {
  return !systemRefusal_ || takeSystem(reason);
}

bool AssertionHolder::takeSystem(const std::string& reason) {
  platform::PowerHold system = holds_.holdSystem(reason);
  if (!system) {
    systemRefusal_ = system.refusal().empty() ? "no reason given" : system.refusal();
    return false;
  }
  systemRefusal_.reset();
  held_.push_back(std::move(system));
  return true;
}

bool AssertionHolder::holdLid(const std::string& reason) {
  if (!lid_.held()) lid_ = holds_.holdLidSwitch(reason);
  return lid_.held();
}

void AssertionHolder::release() {
  for (auto& hold : held_) hold.release();
  held_.clear();
  systemRefusal_.reset();
  lid_ = platform::PowerHold();
}

}  // namespace solvane
