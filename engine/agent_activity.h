// Whether the user's AI coding agents are running ("present") and whether they, together with every
// process they started, used noticeable CPU time during the last minute ("working"). The stop rule
// of sessions that run while agents work reads it on each engine tick, and the app's model reads it
// on each refresh; both go through the one process-wide AgentWatchLive::shared(), so their samples
// land in the same 60-second window, and the two asks of one tick share one walk of /proc.
#ifndef SOLVANE_ENGINE_AGENT_ACTIVITY_H_
#define SOLVANE_ENGINE_AGENT_ACTIVITY_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/date.h"
#include "engine/process_table.h"

namespace solvane {

namespace AgentDetect {
// Agent process names, compared after normalisation (lower-cased, cut at the first "." that is not
// the first character).
inline constexpr std::array<std::string_view, 12> names{
    "claude",       "codex", "aider", "gemini", "opencode", "goose",
    "cursor-agent", "amp",   "qwen",  "crush",  "copilot",  "copilot-runtime"};

// Substrings of the lower-cased arguments of a script interpreter that mark an agent, in the order
// they are tried.
inline constexpr std::array<std::string_view, 8> argumentMarkers{
    "claude-code",    "@anthropic-ai", "/aider",        "gemini-cli",
    "@google/gemini", "opencode",      "@openai/codex", "goose"};

struct TreeCPU {
  int agents = 0;
  Seconds cpu{};
};

std::string normalizedName(std::string_view name);
bool isAgent(const ProcInfo& process);
// The number of agent processes and the CPU time of their process trees, each process counted once
// however many agents share it.
TreeCPU treeCPU(const std::vector<ProcInfo>& processes);

}  // namespace AgentDetect

class AgentActivity {
 public:
  static constexpr std::chrono::seconds window{60};  // after which a sample no longer counts
  static constexpr Seconds threshold{1.5};           // CPU time in the window that means "working"

  struct Sample {
    bool present = false;
    bool working = false;
  };

  AgentActivity() = default;
  AgentActivity(const AgentActivity&) = delete;
  AgentActivity& operator=(const AgentActivity&) = delete;

  // Records the CPU the agent trees used since the previous sample. Safe from any thread.
  Sample sample(const std::vector<ProcInfo>& processes, Date now);

 private:
  std::mutex lock_;
  std::unordered_map<int32_t, Seconds> last_;     // CPU time of each tree process at the last sample
  std::vector<std::pair<Date, Seconds>> events_;  // (when, CPU time used since the sample before)
};

class AgentWatchLive {
 public:
  // The one watcher of the process, created on first use and kept until the process ends.
  static AgentWatchLive& shared();

  // Samples the current process table now, or gives the sample taken less than `reuse` ago again.
  AgentActivity::Sample status();
  bool working();

  static constexpr std::chrono::milliseconds reuse{1000};

  AgentActivity activity;

 private:
  AgentWatchLive() = default;

  std::mutex walkLock_;
  ProcessTable::Snapshots snapshots_;
  std::mutex lastLock_;
  std::optional<std::chrono::steady_clock::time_point> lastTaken_;
  AgentActivity::Sample last_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_AGENT_ACTIVITY_H_
