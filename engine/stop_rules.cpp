/*
 * Tests the request's conditions one after another and returns at the first that ends the session,
 * so the order of the blocks decides which reason is reported. A condition that is absent or unmet
 * falls through to the next. The quiet clocks are kept in the session, so a quiet spell is
 * measured across calls.
 */
#include "engine/stop_rules.h"

namespace solvane::StopRules {

std::optional<StopReason> check(AwakeSession& session, Date now, const Observations& env) {
  const KeepAwakeRequest& request = session.request;

  if (request.minBattery) {
    // A floor of 20 fires at a reading of 20, and only on battery.
    if (auto reading = env.battery();
        reading && reading->onBattery && reading->percent <= *request.minBattery) {
      return StopReason::lowBattery(reading->percent);
    }
  }
  if (request.until && now >= *request.until) return StopReason::timeUp();
  if (request.whileApp && !env.isAppRunning(*request.whileApp)) return StopReason::appQuit(*request.whileApp);
  if (request.whilePID) {
    const int32_t pid = *request.whilePID;
    if (!env.isProcessAlive(pid)) return StopReason::processExited(pid);
    // The pid now names a process that started later: ours ended and its number was given out again.
    if (session.whilePIDStartTime && env.processStartTime) {
      // An unreadable start time proves nothing, so the session goes on.
      std::optional<int64_t> started = env.processStartTime(pid);
      if (started && *started != *session.whilePIDStartTime) return StopReason::processExited(pid);
    }
  }

  if (request.whileAgents == true) {
    if (env.agentsWorking()) {
      session.agentsQuietSince.reset();
    } else {
      // The first quiet check starts the clock at now, a gap of 0; agents quiet since second 100
      // fire at 280.
      Date quietSince = session.agentsQuietSince.value_or(now);
      session.agentsQuietSince = quietSince;
      if (now - quietSince >= agentsQuietWindow) return StopReason::agentsDone();
    }
  }

  if (request.untilDownloadsDone) {
    if (env.downloadsBusy()) {
      session.sawDownloadActivity = true;
      session.downloadsQuietSince.reset();
      return std::nullopt;
    }
    Date quietSince = session.downloadsQuietSince.value_or(now);
    session.downloadsQuietSince = quietSince;
    if (now - quietSince >= downloadsQuietWindow) return StopReason::downloadsDone();
  }
  return std::nullopt;
}

}  // namespace solvane::StopRules
