/*
 * Tests the process snapshot and the agent detection that works on it, first with a fake proc
 * folder and then with real child processes. The fake folder pins down which process names have
 * their arguments read and how the text is cut and repaired. The real-process tests copy system
 * programs under chosen names, start them, take a snapshot and narrow it to descendants of the
 * test process before passing it to AgentDetect and AgentActivity.
 */
#include "engine/process_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <unordered_map>

#include "engine/agent_activity.h"
#include "platform/testing/child_process.h"
#include "platform/testing/fake_proc.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

using solvane::test_support::ScratchFolder;
using solvane::test_support::TestProcess;

// The pointer leads into table, so it holds only while that vector is alive and unchanged. A pid
// that is not listed gives null.
const ProcInfo* findPid(const std::vector<ProcInfo>& table, int32_t pid) {
  for (const auto& info : table) {
    if (info.pid == pid) return &info;
  }
  return nullptr;
}

TEST(ProcessTableTest, ReadsArgumentsOnlyForInterpreters) {
  ScratchFolder proc;
  // The length is passed because the text holds NUL bytes, as a real cmdline does: 4 + 1 + 25 + 1
  // = 31.
  const std::string marker = std::string("node\0/lib/@anthropic-ai/cli.js\0", 31);
  struct Case {
    const char* name;
    bool readsArguments;
  } cases[] = {{.name = "node", .readsArguments = true},        {.name = "NODE", .readsArguments = true},
               {.name = "python", .readsArguments = true},      {.name = "python3", .readsArguments = true},
               {.name = "bun", .readsArguments = true},         {.name = "deno", .readsArguments = true},
               {.name = "python3.11", .readsArguments = false}, {.name = "ruby", .readsArguments = false},
               {.name = "nodejs", .readsArguments = false}};
  // The pids run from 100 up in case order, and the checks by index below rely on the snapshot
  // listing them in that order.
  int pid = 100;
  for (const auto& c : cases) {
    test_support::writeFakeProcess(proc.path(), {.pid = pid++, .name = c.name, .cmdline = marker});
  }
  auto table = ProcessTable::snapshot(platform::ProcessTableReader(proc.path().string(), 1000));
  ASSERT_EQ(table.size(), std::size(cases));
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(table[i].name, cases[i].name);
    // The NUL between arguments becomes a space and the closing one leaves nothing behind. Names
    // match in any case but as a whole, so python3.11 and nodejs get no arguments.
    EXPECT_EQ(table[i].args, cases[i].readsArguments ? "node /lib/@anthropic-ai/cli.js" : "");
  }
}

TEST(ProcessTableTest, ArgumentsAreCutTo600CharactersOfValidText) {
  ScratchFolder proc;
  std::string accents;
  for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";  // é
  test_support::writeFakeProcess(
      proc.path(), {.pid = 5, .name = "node", .cmdline = std::string("node\0\xFF", 6) + accents});
  platform::ProcessTableReader reader(proc.path().string(), 1000);
  std::string args = ProcessTable::argv(reader, 5);
  std::string expected = "node \xEF\xBF\xBD";  // the stray byte becomes U+FFFD
  // The limit counts characters, not bytes: "node " is 5, the replacement character 1, and 594
  // two-byte accents fill up the 600.
  for (int i = 0; i < 600 - 6; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(args, expected);
  // No process 6 was written, and an unknown pid gives empty text rather than an error.
  EXPECT_EQ(ProcessTable::argv(reader, 6), "");
}

// The part of the table that this test started, so agents the machine happens to run don't count.
std::vector<ProcInfo> ourDescendants(const std::vector<ProcInfo>& table) {
  // Groups the rows by parent and then walks down from this process with a stack, so grandchildren
  // are found too. The test process itself is not in the result.
  std::unordered_map<int32_t, std::vector<const ProcInfo*>> children;
  for (const auto& info : table) children[info.ppid].push_back(&info);
  std::vector<ProcInfo> mine;
  std::vector<int32_t> stack{static_cast<int32_t>(::getpid())};
  while (!stack.empty()) {
    int32_t pid = stack.back();
    stack.pop_back();
    for (const ProcInfo* child : children[pid]) {
      mine.push_back(*child);
      stack.push_back(child->pid);
    }
  }
  return mine;
}

class RealAgentsTest : public ::testing::Test {
 protected:
  // Linux names a process after the file it runs, so a copy of sleep called claude shows up as
  // claude.
  std::filesystem::path program(const char* source, const char* name) {
    return solvane::test_support::copyProgram(source, bin_.path() / name);
  }
  ScratchFolder bin_;
};

TEST_F(RealAgentsTest, DetectsAgentsAmongRealProcesses) {
  const std::string idle = "while :; do sleep 1; done";
  TestProcess named(program("/bin/sleep", "claude"), {"claude", "60"});
  // With sh -c, the word after the script becomes $0, so the package path sits in the arguments
  // without affecting the loop.
  TestProcess marked(program("/bin/sh", "node"),
                     {"node", "-c", idle, "/home/u/node_modules/@Anthropic-AI/claude-code/cli.js"});
  TestProcess plain(program("/bin/sh", "python3"), {"python3", "-c", idle, "server.py"});
  TestProcess ruby(program("/bin/sh", "ruby"), {"ruby", "-c", idle, "/x/@anthropic-ai/cli.rb"});

  auto table = ourDescendants(ProcessTable::snapshot());
  const ProcInfo* info = findPid(table, named.pid());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(AgentDetect::isAgent(*info));
  EXPECT_EQ(info->args, "");

  info = findPid(table, marked.pid());
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->args.find("@Anthropic-AI/claude-code"), std::string::npos) << info->args;
  EXPECT_TRUE(AgentDetect::isAgent(*info));

  info = findPid(table, plain.pid());
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->args, "");
  EXPECT_FALSE(AgentDetect::isAgent(*info));

  info = findPid(table, ruby.pid());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->args, "");
  EXPECT_FALSE(AgentDetect::isAgent(*info));

  // The two are claude, known by its name, and node, known by its arguments. The ruby process
  // carries a similar path, but its arguments are never read.
  EXPECT_EQ(AgentDetect::treeCPU(table).agents, 2);
}

TEST_F(RealAgentsTest, BusyChildOfAnIdleAgentMakesItWork) {
  TestProcess agent(program("/bin/sh", "codex"), {"codex", "-c", "sh -c 'while :; do :; done' & wait"});
  int32_t busyPid = 0;
  // The shell needs a moment to start its background child, and the first sample should already
  // include it.
  ASSERT_TRUE(solvane::test_support::waitUntil([&] {
    for (const auto& info : ourDescendants(ProcessTable::snapshot())) {
      if (info.ppid == agent.pid()) busyPid = info.pid;
    }
    return busyPid != 0;
  }));

  AgentActivity activity;
  auto first = ourDescendants(ProcessTable::snapshot());
  const Seconds before = AgentDetect::treeCPU(first).cpu;
  // A fresh AgentActivity reports no work on its first sample even though the child is already
  // spinning. Later samples must go to this same object.
  auto sample = activity.sample(first, currentDate());
  EXPECT_TRUE(sample.present);
  EXPECT_FALSE(sample.working);

  std::vector<ProcInfo> last;
  EXPECT_TRUE(solvane::test_support::waitUntil(
      [&] {
        // Kept outside the lambda so the checks below use the table of the latest attempt.
        last = ourDescendants(ProcessTable::snapshot());
        return activity.sample(last, currentDate()).working;
      },
      std::chrono::seconds(50)));
  EXPECT_GT(AgentDetect::treeCPU(last).cpu, before);
  const ProcInfo* busy = findPid(last, busyPid);
  const ProcInfo* codex = findPid(last, agent.pid());
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(codex, nullptr);
  // The parent only waits, so the work reported above must come from the child's CPU time in the
  // tree.
  EXPECT_GT(busy->cpu, codex->cpu);
}

}  // namespace
}  // namespace solvane
