#include "engine/agent_lease_rule.h"

#include "engine/stop_rules.h"

namespace solvane {

namespace {

bool isRuleRequest(const KeepAwakeRequest& request) {
  return request.reason == AgentLeaseRule::kReason && request.isIndefinite() &&
         request.then == PowerAction::none && !request.whileAgents;
}

std::set<std::pair<std::string, std::string>> keys(const AgentLeases& leases) {
  std::set<std::pair<std::string, std::string>> held;
  for (const AgentLease& lease : leases.live()) held.emplace(lease.client, lease.sessionID);
  return held;
}

}  // namespace

AgentLeaseRule::AgentLeaseRule(AwakeEngine& engine) : engine_(engine) {
  const std::optional<AwakeSession>& running = engine_.state().session;
  if (running && isRuleRequest(running->request)) ownSession_ = running->id;
}

KeepAwakeRequest AgentLeaseRule::request(const Settings& settings) {
  KeepAwakeRequest request;
  request.reason = kReason;
  request.keepDisplayOn = settings.keepDisplayOn;
  request.minBattery = settings.minBattery > 0 ? std::optional<int64_t>(settings.minBattery) : std::nullopt;
  return request;
}

void AgentLeaseRule::apply(const Settings& settings, Date now) {
  const std::optional<AwakeSession>& running = engine_.state().session;
  const AgentLeases& leases = engine_.agentLeases();
  if (ownSession_ && (!running || running->id != *ownSession_)) {
    // Replaced, or ended by a rule of its own: only a stop keeps it away.
    const std::optional<AwakeEngine::Ended>& ended = engine_.lastStop();
    if (ended && ended->id == *ownSession_ &&
        !std::holds_alternative<StopReason::LeasesEnded>(ended->reason.value)) {
      stoppedWith_ = keys(leases);
    }
    ownSession_.reset();
  }

  if (!leases.any()) {
    stoppedWith_.reset();
    if (ownSession_) engine_.stop(StopReason::leasesEnded(), now);
    ownSession_.reset();
    return;
  }
  if (stoppedWith_) {
    const auto held = keys(leases);
    bool fresh = false;
    for (const auto& key : held) fresh = fresh || !stoppedWith_->contains(key);
    if (!fresh) {
      // Leases that ended since no longer hold it back.
      stoppedWith_ = held;
      return;
    }
    stoppedWith_.reset();
  }
  if (running) return;
  // A session that its own rules would end at once (the battery at its floor) is not started.
  AwakeSession trial("", now, request(settings));
  if (StopRules::check(trial, now, engine_.observations())) return;
  // Not the user's doing: a sleep or shutdown that the ended session armed still comes.
  engine_.start(request(settings), now, AwakeEngine::PendingAfter::keep);
  ownSession_ = engine_.state().session->id;
}

}  // namespace solvane
