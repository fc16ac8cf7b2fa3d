/*
 * Binds each stop-rule query to the engine or platform reader that answers it, reducing results to
 * the types Observations declares.
 */
#include "engine/live_observations.h"

#include "engine/agent_activity.h"
#include "engine/app_match.h"
#include "engine/download_watch.h"
#include "engine/power_source.h"
#include "platform/process_table_reader.h"

namespace solvane {

Observations liveObservations() {
  Observations live;
  live.isAppRunning = [](const std::string& app) { return AppMatch::running(app).has_value(); };
  live.isProcessAlive = [](int32_t pid) { return platform::processAlive(pid); };
  live.processStartTime = [](int32_t pid) -> std::optional<int64_t> {
    std::optional<uint64_t> ticks = platform::processStartTime(pid);
    // Stays none rather than becoming 0, which would read as a real start time at boot.
    if (!ticks) return std::nullopt;
    // Signed to match whilePIDStartTime and pidStartTime, which hold the same ticks.
    return static_cast<int64_t>(*ticks);
  };
  // The folder and the time are looked up inside the lambda, so a long-lived record never checks
  // against the moment it was built.
  live.downloadsBusy = [] { return DownloadWatch::busy(DownloadWatch::defaultFolder(), currentDate()); };
  live.agentsWorking = [] { return AgentWatchLive::shared().working(); };
  live.battery = [] { return PowerSource::battery(); };
  return live;
}

}  // namespace solvane
