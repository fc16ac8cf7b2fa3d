// One agent-activity sample over a /proc of 1000 processes of the user (target: 10 ms or less), and
// one download check of a folder of 10000 finished files (one listing, no deep walk).
#include <benchmark/benchmark.h>

#include "engine/agent_activity.h"
#include "engine/download_watch.h"
#include "platform/testing/fake_proc.h"

namespace solvane {
namespace {

constexpr uid_t kUser = 1000;

// 1000 processes of the user plus 200 of root: shells and their tools, a few agents with busy
// children, and node processes whose argument lines have to be read.
const test_support::ScratchFolder& fixtureProc() {
  static const test_support::ScratchFolder folder;
  static const bool written = [] {
    std::string nodeArgs = std::string("node\0", 5) + "/home/u/.nvm/versions/node/v20/lib/node_modules/" +
                           std::string(400, 'x') + std::string("\0--port\0", 8) + "3000";
    for (int pid = 1; pid <= 1200; ++pid) {
      uid_t uid = pid <= 200 ? 0 : kUser;
      int ppid = pid <= 200 ? 1 : 200 + (pid - 200) / 10;
      std::string name = pid % 100 == 0  ? "claude"
                         : pid % 20 == 0 ? "node"
                         : pid % 3 == 0  ? "bash"
                                         : "cc1plus";
      test_support::writeFakeProcess(folder.path(),
                                     {.pid = pid,
                                      .ppid = ppid,
                                      .uid = uid,
                                      .name = name,
                                      .utime = pid * 3,
                                      .stime = pid,
                                      .cmdline = name == "node" ? nodeArgs : std::string("bash\0", 5)});
    }
    return true;
  }();
  (void)written;
  return folder;
}

void BM_AgentActivitySample(benchmark::State& state) {
  platform::ProcessTableReader reader(fixtureProc().path().string(), kUser);
  AgentActivity activity;
  Date now = dateFromSeconds(1'750'000'000.0);
  for (auto _ : state) {
    auto table = ProcessTable::snapshot(reader);
    benchmark::DoNotOptimize(activity.sample(table, now));
    now += std::chrono::seconds(5);
  }
}
BENCHMARK(BM_AgentActivitySample)->Unit(benchmark::kMillisecond);

void BM_DownloadCheckOfFinishedFiles(benchmark::State& state) {
  static const test_support::ScratchFolder downloads;
  static const bool written = [] {
    for (int i = 0; i < 10000; ++i) {
      test_support::writeFile(downloads.path() / ("file-" + std::to_string(i) + ".pdf"), "");
    }
    return true;
  }();
  (void)written;
  const Date now = currentDate();
  for (auto _ : state) benchmark::DoNotOptimize(DownloadWatch::busy(downloads.path(), now));
}
BENCHMARK(BM_DownloadCheckOfFinishedFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane
