// PowerRules: the two settings that tie keeping awake to the machine's power, applied by the app on
// every tick of its engine and whenever a setting changes.
//
// Lid: while the setting is on and the machine has a lid, every session also holds the lid switch, so
// closing the lid does not suspend. On battery that hold is given back once the charge falls to the
// battery floor (20 % when the floor is "never"): a closed laptop in a bag must not run flat. The user
// is told once per session.
//
// Plugged in: while the setting is on and external power is in, an indefinite session with the reason
// "Plugged in" runs whenever no other does: when the cable comes in, and again as soon as a session
// the user or an agent started (also one that replaced the rule's) ends. Running on battery ends the
// rule's session and only that one. The user stopping the rule's own session keeps it stopped until
// the cable comes in again; turning the setting off ends it too. An after-action that the ended
// session left pending stays armed.
#ifndef SOLVANE_ENGINE_POWER_RULES_H_
#define SOLVANE_ENGINE_POWER_RULES_H_

#include <functional>
#include <optional>
#include <string>

#include "core/date.h"
#include "engine/awake_engine.h"
#include "engine/keep_awake.h"
#include "platform/desktop_notifications.h"

namespace solvane {

struct PowerRuleSettings {
  bool keepAwakeWithLidClosed = false;
  bool keepAwakeWhilePluggedIn = false;
  // The battery floor setting in percent; 0 is "never".
  int minBattery = 10;
  // For the session that being plugged in starts.
  bool keepDisplayOn = false;
};

struct PowerRuleSystem {
  bool hasLid = false;
  // The internal battery's charge and whether the machine runs on it; none without a battery.
  std::function<std::optional<BatteryReading>()> battery;
  // Hands a notification to the app's notifier (the desktop's service, or its own window).
  std::function<void(const platform::DesktopNotification&)> notify;
  bool vietnamese = false;
  // One line into the app's log.
  std::function<void(const std::string&)> log;
};

class PowerRules {
 public:
  // The lid hold's floor on battery when the battery floor setting is "never".
  static constexpr int kLidFloorWithoutBatteryFloor = 20;
  static constexpr const char* kPluggedInReason = "Plugged in";

  // A running session that is the plugged-in rule's own kind (handed over with the rest of the state by
  // the app that ran before) is taken as the rule's own.
  PowerRules(AwakeEngine& engine, PowerRuleSystem system);

  // Reads the power source once and applies both rules.
  void apply(const PowerRuleSettings& settings, Date now);

  // The session that being plugged in started, while it runs.
  const std::optional<std::string>& ownSession() const { return ownSession_; }

 private:
  void applyPluggedIn(const PowerRuleSettings& settings, const std::optional<BatteryReading>& reading,
                      Date now);
  void applyLid(const PowerRuleSettings& settings, const std::optional<BatteryReading>& reading);
  void tellLidDropped(int64_t percent);
  // The session that being plugged in starts.
  static KeepAwakeRequest pluggedInRequest(bool keepDisplayOn);

  AwakeEngine& engine_;
  PowerRuleSystem system_;
  std::optional<std::string> ownSession_;
  // The user stopped the rule's session during this stretch on external power.
  bool stoppedByUser_ = false;
  // The session whose lid hold the battery floor took away, so it is told once.
  std::optional<std::string> lidDroppedFor_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_POWER_RULES_H_
