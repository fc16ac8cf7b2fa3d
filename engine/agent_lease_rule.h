// AgentLeaseRule: keeps the computer awake while any AI agent holds a lease (engine/agent_leases.h),
// applied by the app after every tick of its engine.
//
// The engine runs one session at a time, and leases never take it from anyone: the rule starts its
// session, "AI agents working", only when none runs, with the battery floor and display setting that
// any session gets, and ends that session (and only that one) when the last lease ends. A session the
// user or an agent starts replaces the rule's like any other; when that session ends and leases still
// live, the rule's session is back at once, while an after-action the ended session left pending
// stays armed. When the rule's session stops for another cause (the user stopped it, the battery
// floor), it stays stopped until an agent session that held no lease then takes one. A session that
// cannot run (the battery already at its floor) is not started.
#ifndef SOLVANE_ENGINE_AGENT_LEASE_RULE_H_
#define SOLVANE_ENGINE_AGENT_LEASE_RULE_H_

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/date.h"
#include "engine/awake_engine.h"
#include "engine/keep_awake.h"

namespace solvane {

class AgentLeaseRule {
 public:
  static constexpr const char* kReason = "AI agents working";

  struct Settings {
    // The battery floor setting in percent; 0 is "never".
    int minBattery = 10;
    bool keepDisplayOn = false;
  };

  // A running session of the rule's kind (handed over by the app that ran before) is taken as its own.
  explicit AgentLeaseRule(AwakeEngine& engine);

  void apply(const Settings& settings, Date now);

  // The session the leases started, while it runs.
  const std::optional<std::string>& ownSession() const { return ownSession_; }
  static KeepAwakeRequest request(const Settings& settings);

 private:
  AwakeEngine& engine_;
  std::optional<std::string> ownSession_;
  // The leases that lived when the rule's session was stopped by something other than their end;
  // only a lease outside them brings the session back.
  std::optional<std::set<std::pair<std::string, std::string>>> stoppedWith_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_AGENT_LEASE_RULE_H_
