// The agent watcher's tick over a fixture /proc of 2,400 processes (2,000 of the user, 400 of root):
// the walk as it runs on procfs, where each entry's owner names its user, against the same walk reading
// every process's status file for its uid, and both on this machine's own /proc. bench/
// agent_activity_bench.sh turns them into goal rows. Also one download check of a folder of 10000
// finished files (one listing, no deep walk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "engine/agent_activity.h"
#include "engine/download_watch.h"
#include "platform/testing/fake_proc.h"

namespace solvane {
namespace {

constexpr uid_t kUser = 1000;
constexpr int kProcesses = 2400;
constexpr int kOthers = 400;

using Users = platform::ProcessTableReader::Users;

// Shells and their tools, a few agents with busy children, and node processes whose argument lines
// have to be read. The user's entries are handed to the user where the benchmark may (as root); elsewhere
// every entry is the runner's, and the walk by owners takes all of them as the user's.
struct Fixture {
  test_support::ScratchFolder folder;
  uid_t owner = kUser;

  Fixture() {
    std::string nodeArgs = std::string("node\0", 5) + "/home/u/.nvm/versions/node/v20/lib/node_modules/" +
                           std::string(400, 'x') + std::string("\0--port\0", 8) + "3000";
    bool handed = true;
    for (int pid = 1; pid <= kProcesses; ++pid) {
      const bool other = pid <= kOthers;
      int ppid = other ? 1 : kOthers + (pid - kOthers) / 10;
      std::string name = pid % 100 == 0  ? "claude"
                         : pid % 20 == 0 ? "node"
                         : pid % 3 == 0  ? "bash"
                                         : "cc1plus";
      test_support::writeFakeProcess(folder.path(),
                                     {.pid = pid,
                                      .ppid = ppid,
                                      .uid = other ? 0 : kUser,
                                      .name = name,
                                      .utime = pid * 3,
                                      .stime = pid,
                                      .cmdline = name == "node" ? nodeArgs : std::string("bash\0", 5)});
      const auto entry = folder.path() / std::to_string(pid);
      if (!other && handed) handed = ::chown(entry.c_str(), kUser, kUser) == 0;
    }
    if (!handed) owner = ::geteuid();
  }
};

const Fixture& fixture() {
  static const Fixture made;
  return made;
}

void tick(benchmark::State& state, const platform::ProcessTableReader& reader) {
  AgentActivity activity;
  ProcessTable::Snapshots snapshots;  // kept from tick to tick, as the app keeps its own
  Date now = dateFromSeconds(1'750'000'000.0);
  for (auto _ : state) {
    const auto& table = snapshots.take(reader);
    benchmark::DoNotOptimize(activity.sample(table, now));
    state.counters["processes"] = static_cast<double>(table.size());
    now += std::chrono::seconds(5);
  }
}

void BM_AgentTickFixtureByOwner(benchmark::State& state) {
  tick(state,
       platform::ProcessTableReader(fixture().folder.path().string(), fixture().owner, Users::byEntryOwner));
}
BENCHMARK(BM_AgentTickFixtureByOwner)->Unit(benchmark::kMillisecond);

void BM_AgentTickFixtureByStatus(benchmark::State& state) {
  tick(state, platform::ProcessTableReader(fixture().folder.path().string(), kUser));
}
BENCHMARK(BM_AgentTickFixtureByStatus)->Unit(benchmark::kMillisecond);

// This machine's /proc, walked as the app walks it and by its status files.
void BM_AgentTickProcByOwner(benchmark::State& state) {
  tick(state, platform::ProcessTableReader::current());
}
BENCHMARK(BM_AgentTickProcByOwner)->Unit(benchmark::kMillisecond);

void BM_AgentTickProcByStatus(benchmark::State& state) {
  tick(state, platform::ProcessTableReader("/proc", ::getuid(), Users::byStatusFile));
}
BENCHMARK(BM_AgentTickProcByStatus)->Unit(benchmark::kMillisecond);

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
