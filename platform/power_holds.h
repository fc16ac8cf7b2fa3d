// Power holds: what keeps the machine (and, when a session asks for it, the display) from going to
// sleep while idle. The engine's assertion holder takes one named hold per kind while a keep-awake
// session runs and gives them back when it ends; the name is what other programs show when they list
// who is blocking sleep.
//
// On Linux the system hold is a systemd-logind "idle" inhibitor lock, plus a GNOME session inhibit and a
// freedesktop power-management inhibit (Plasma) where the session bus offers them (neither desktop honours
// a logind idle lock for its own idle suspend); the display hold is a
// freedesktop screen-saver inhibit; the lid hold is a logind "handle-lid-switch" block lock. A missing bus or
// service means the hold was not created. Calls are bounded by a time-out, so a dead service never blocks the
// caller for long.
#ifndef SOLVANE_PLATFORM_POWER_HOLDS_H_
#define SOLVANE_PLATFORM_POWER_HOLDS_H_

#include <chrono>
#include <memory>
#include <string>

namespace solvane::platform {

// One taken hold, or none (an empty PowerHold: the hold could not be created, with the reason when
// the system gave one). Move-only; the hold ends when release() is called or the object is destroyed.
class PowerHold {
 public:
  // Whatever keeps the hold in place; its destructor gives the hold back and never throws.
  class Token {
   public:
    virtual ~Token() = default;
  };

  PowerHold() = default;
  explicit PowerHold(std::unique_ptr<Token> token) : token_(std::move(token)) {}
  // A hold the system refused, and why (the bus's words).
  static PowerHold refused(std::string why) {
    PowerHold hold;
    hold.refusal_ = std::move(why);
    return hold;
  }
  PowerHold(PowerHold&&) noexcept = default;
  PowerHold& operator=(PowerHold&&) noexcept = default;

  bool held() const { return token_ != nullptr; }
  explicit operator bool() const { return held(); }
  void release() { token_.reset(); }
  // Why an empty hold could not be taken; empty when it was taken or no reason is known.
  const std::string& refusal() const { return refusal_; }

 private:
  std::unique_ptr<Token> token_;
  std::string refusal_;
};

class PowerHolds {
 public:
  virtual ~PowerHolds() = default;
  // Keeps the system from sleeping while idle.
  virtual PowerHold holdSystem(const std::string& name) = 0;
  // Keeps the display from dimming or blanking while idle.
  virtual PowerHold holdDisplay(const std::string& name) = 0;
  // Keeps closing the lid from suspending the machine.
  virtual PowerHold holdLidSwitch(const std::string& name) = 0;
};

// The holds on the process's system and session buses (DBUS_SYSTEM_BUS_ADDRESS and
// DBUS_SESSION_BUS_ADDRESS when set), each bus call given at most `callTimeout`.
std::unique_ptr<PowerHolds> makeLinuxPowerHolds(
    std::chrono::milliseconds callTimeout = std::chrono::milliseconds(2000));

// The process's own Linux power holds.
PowerHolds& defaultPowerHolds();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_POWER_HOLDS_H_
