#include "engine/agent_activity.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

ProcInfo proc(int32_t pid, int32_t ppid, std::string name, double cpu = 0.0, std::string args = "") {
  return ProcInfo{pid, ppid, std::move(name), std::move(args), Seconds(cpu)};
}

Date at(double seconds) { return dateFromSeconds(1'750'000'000.0 + seconds); }

TEST(AgentDetectTest, RecognisesAgentsByNameOrInterpreterArguments) {
  struct Case {
    ProcInfo process;
    bool agent;
  } cases[] = {
      {.process = proc(1, 0, "claude"), .agent = true},
      {.process = proc(1, 0, "Claude.app"), .agent = true},
      {.process = proc(1, 0, "claude.exe"), .agent = true},
      {.process = proc(1, 0, ".claude"), .agent = false},
      {.process = proc(1, 0, "codex.beta.bin"), .agent = true},
      {.process = proc(1, 0, "Cursor"), .agent = false},
      {.process = proc(1, 0, "cursor-agent"), .agent = true},
      {.process = proc(1, 0, "Copilot.app"), .agent = true},
      {.process = proc(1, 0, "copilot-runtime"), .agent = true},
      {.process = proc(1, 0, "ampere"), .agent = false},
      {.process = proc(1, 0, "node", 0, "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"),
       .agent = true},
      {.process = proc(1, 0, "node", 0, "node /HOME/.BUN/@OPENAI/CODEX/bin.js"), .agent = true},
      {.process = proc(1, 0, "python3", 0, "python3 /usr/local/bin/aider --model x"), .agent = true},
      {.process = proc(1, 0, "node", 0, "node server.js"), .agent = false},
      {.process = proc(1, 0, "node", 0, ""), .agent = false},
      // Only interpreters have their arguments read, but the test itself trusts what it is handed.
      {.process = proc(1, 0, "ruby"), .agent = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.process.name + " " + c.process.args);
    EXPECT_EQ(AgentDetect::isAgent(c.process), c.agent);
  }
}

TEST(AgentDetectTest, TreeCPUCountsSharedDescendantsOnce) {
  EXPECT_EQ(AgentDetect::treeCPU({proc(1, 0, "bash", 9.0)}).agents, 0);
  // 10 claude > 11 codex (an agent inside an agent) > 12 cc; 13 unrelated; pid 12 listed twice.
  auto total =
      AgentDetect::treeCPU({proc(10, 1, "claude", 1.0), proc(11, 10, "codex", 2.0), proc(12, 11, "cc", 4.0),
                            proc(12, 11, "cc", 100.0), proc(13, 1, "bash", 8.0)});
  EXPECT_EQ(total.agents, 2);
  EXPECT_DOUBLE_EQ(total.cpu.count(), 7.0);
}

TEST(AgentActivityTest, WorkingOnceTheWindowHoldsThresholdCPU) {
  AgentActivity activity;
  auto table = [](double agentCPU, double childCPU) {
    return std::vector<ProcInfo>{proc(50, 1, "claude", agentCPU), proc(51, 50, "sh", childCPU),
                                 proc(60, 1, "firefox", 1000.0 + childCPU)};
  };
  // The first sample only learns the figures.
  EXPECT_EQ(activity.sample(table(5.0, 0.0), at(0)).working, false);
  // An idle agent whose child works: 1.0 then 0.6 CPU-seconds.
  auto first = activity.sample(table(5.0, 1.0), at(10));
  EXPECT_TRUE(first.present);
  EXPECT_FALSE(first.working);
  EXPECT_TRUE(activity.sample(table(5.0, 1.6), at(20)).working);

  // Without agents the history still counts until it is older than the window.
  auto gone = activity.sample({proc(60, 1, "firefox", 2000.0)}, at(70));
  EXPECT_FALSE(gone.present);
  EXPECT_TRUE(gone.working);  // the 1.0 event at 10 s is exactly 60 s old and stays
  EXPECT_FALSE(activity.sample({}, at(70.001)).working);
}

TEST(AgentActivityTest, ReusedPidNeverSubtractsAndNewcomersStartFromTheirFigure) {
  AgentActivity activity;
  activity.sample({proc(70, 1, "aider", 50.0)}, at(0));
  // The pid now belongs to a fresh agent with less CPU; a second agent appears with a large figure.
  activity.sample({proc(70, 1, "aider", 0.2), proc(71, 1, "goose", 40.0)}, at(5));
  EXPECT_FALSE(activity.sample({proc(70, 1, "aider", 0.3), proc(71, 1, "goose", 40.2)}, at(10)).working);
  EXPECT_TRUE(activity.sample({proc(70, 1, "aider", 1.3), proc(71, 1, "goose", 40.7)}, at(15)).working);
}

TEST(AgentActivityTest, EventsOutOfOrderAreDroppedByAge) {
  AgentActivity activity;
  activity.sample({proc(80, 1, "amp", 0.0)}, at(100));
  activity.sample({proc(80, 1, "amp", 2.0)}, at(0));  // an older clock reading, outside the window of 100
  EXPECT_FALSE(activity.sample({proc(80, 1, "amp", 2.0)}, at(100)).working);
}

TEST(AgentWatchLiveTest, SharedIsOneWatcher) {
  EXPECT_EQ(&AgentWatchLive::shared(), &AgentWatchLive::shared());
}

}  // namespace
}  // namespace solvane
