/*
 * Turns process listings into the two answers "present" and "working". Agents are recognised by
 * name or arguments, their descendants are gathered over the parent links, and the CPU time that
 * tree processes gained since the previous sample becomes one event in a sliding window, whose sum
 * decides "working". AgentWatchLive feeds the sampler from the live process table and hands a
 * recent result out again. Its walkLock_ covers the slow walk and lastLock_ only the kept result;
 * the two are never held together, so a recent result can be read during a walk.
 */
#include "engine/agent_activity.h"

#include <algorithm>
#include <unordered_set>

#include "platform/ascii_text.h"

namespace solvane {

namespace {

std::unordered_set<int32_t> agentRoots(const std::vector<ProcInfo>& processes) {
  std::unordered_set<int32_t> roots;
  for (const auto& process : processes) {
    if (AgentDetect::isAgent(process)) roots.insert(process.pid);
  }
  return roots;
}

// Every pid of the agents' process trees.
std::unordered_set<int32_t> agentTrees(const std::vector<ProcInfo>& processes,
                                       const std::unordered_set<int32_t>& roots) {
  std::unordered_map<int32_t, std::vector<int32_t>> children;
  for (const auto& process : processes) children[process.ppid].push_back(process.pid);
  std::vector<int32_t> stack(roots.begin(), roots.end());
  std::unordered_set<int32_t> visited;
  while (!stack.empty()) {
    int32_t pid = stack.back();
    stack.pop_back();
    // A pid reached twice, as when one agent started another and both are roots, is expanded once.
    // This also ends the walk if parent links form a loop.
    if (!visited.insert(pid).second) continue;
    if (auto it = children.find(pid); it != children.end()) {
      stack.insert(stack.end(), it->second.begin(), it->second.end());
    }
  }
  return visited;
}

}  // namespace

namespace AgentDetect {

// Agent names and markers are ASCII and no non-ASCII capital lower-cases into ASCII letters that
// occur in them, so ASCII folding decides exactly as full Unicode folding would.
std::string normalizedName(std::string_view name) {
  std::string lower = platform::asciiLower(name);
  size_t dot = lower.find('.');
  // "codex.exe" becomes "codex", while ".codex" has its dot at 0 and stays whole.
  if (dot != std::string::npos && dot > 0) lower.resize(dot);
  return lower;
}

bool isAgent(const ProcInfo& process) {
  std::string name = normalizedName(process.name);
  // The name must match whole, but a marker may sit anywhere in the arguments.
  if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  if (process.args.empty()) return false;
  std::string args = platform::asciiLower(process.args);
  return std::any_of(argumentMarkers.begin(), argumentMarkers.end(),
                     [&](std::string_view marker) { return args.find(marker) != std::string::npos; });
}

TreeCPU treeCPU(const std::vector<ProcInfo>& processes) {
  auto roots = agentRoots(processes);
  if (roots.empty()) return {};
  std::unordered_map<int32_t, Seconds> cpuByPid;
  for (const auto& process : processes) cpuByPid.emplace(process.pid, process.cpu);
  TreeCPU total{.agents = static_cast<int>(roots.size())};
  for (int32_t pid : agentTrees(processes, roots)) {
    if (auto it = cpuByPid.find(pid); it != cpuByPid.end()) total.cpu += it->second;
  }
  return total;
}

}  // namespace AgentDetect

AgentActivity::Sample AgentActivity::sample(const std::vector<ProcInfo>& processes, Date now) {
  std::lock_guard guard(lock_);
  auto roots = agentRoots(processes);
  auto trees = agentTrees(processes, roots);

  std::unordered_map<int32_t, Seconds> fresh;
  Seconds delta{};
  for (const auto& process : processes) {
    if (!trees.contains(process.pid)) continue;
    fresh[process.pid] = process.cpu;
    // A process new to the trees only sets its baseline: first seen with 40 s of CPU and next with
    // 41 s, it adds nothing now and 1 s then. So the first sample never reports "working".
    if (auto it = last_.find(process.pid); it != last_.end()) {
      const Seconds used = process.cpu - it->second;
      // A reused pid can show less CPU than its predecessor; it never subtracts.
      if (used >= Seconds::zero()) delta += used;
    }
  }
  // Replacing the whole map also forgets the processes that left the trees.
  last_ = std::move(fresh);
  events_.emplace_back(now, delta);
  std::erase_if(events_, [&](const auto& event) { return timeBetween(event.first, now) > window; });

  Seconds sum{};
  for (const auto& event : events_) sum += event.second;
  return {!roots.empty(), sum >= threshold};
}

AgentWatchLive& AgentWatchLive::shared() {
  static AgentWatchLive watcher;
  return watcher;
}

AgentActivity::Sample AgentWatchLive::status() {
  const auto asked = std::chrono::steady_clock::now();
  {
    std::lock_guard guard(lastLock_);
    if (lastTaken_ && asked - *lastTaken_ < reuse) return last_;
  }
  // The snapshot is taken before the sampler's lock, one walk at a time into the kept buffers.
  std::unique_lock walk(walkLock_);
  const std::vector<ProcInfo>& processes = snapshots_.take(platform::ProcessTableReader::current());
  const AgentActivity::Sample sample = activity.sample(processes, currentDate());
  walk.unlock();
  std::lock_guard guard(lastLock_);
  // The age counts from the request, not from the end of the walk, so a slow walk does not make an
  // old listing look new.
  lastTaken_ = asked;
  last_ = sample;
  return sample;
}

bool AgentWatchLive::working() { return status().working; }

}  // namespace solvane
