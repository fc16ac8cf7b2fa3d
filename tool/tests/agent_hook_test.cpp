// `solvane hook`: the events each client documents, handed to the app's inbox without waiting, the
// agent found up the hook's parents in a fixture /proc, and the real program that prints nothing.
#include "tool/agent_hook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/private_files.h"
#include "platform/testing/fake_app_control.h"
#include "platform/testing/fake_proc.h"
#include "platform/testing/scratch_folder.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The search is textual: the first line holding the event name in quotes wins, so "Stop" does not
// match inside a longer name such as "SubagentStop". A missing file or event throws instead of
// returning an empty line, which a test could mistake for input the hook ignores.
std::string recordedLine(const std::string& client, const std::string& event) {
  std::ifstream file(fs::path(SOLVANE_SOURCE_DIR) / "engine/tests/fixtures/hooks" / (client + ".jsonl"));
  for (std::string line; std::getline(file, line);) {
    if (line.find("\"" + event + "\"") != std::string::npos) return line;
  }
  throw std::runtime_error("no recorded " + event);
}

class AgentHookTest : public ::testing::Test {
 protected:
  // The log callback captures this, so the services must not outlive the fixture. The agent is a
  // fixed process here, which keeps these tests away from /proc; the ancestry test covers the
  // search itself.
  AgentHook::Services services(std::string input) {
    return {.mailbox = Mailbox{folder_.path() / "mailbox"},
            .app = &app_,
            .input = [input] { return input; },
            .agent = [] { return AgentHook::AgentProcess{.pid = 4242, .startTime = 43295}; },
            .log = [this](const std::string& line) { logged_.push_back(line); }};
  }
  // Files that do not decode are skipped, so a size check counts whole commands only. Directory
  // order is unspecified, so a test should index the result only once it knows there is a single
  // command. No inbox folder means nothing was sent.
  std::vector<VelkCommand> sent() const {
    std::vector<VelkCommand> commands;
    const fs::path inbox = folder_.path() / "mailbox" / "inbox";
    if (!fs::exists(inbox)) return commands;
    for (const auto& entry : fs::directory_iterator(inbox)) {
      if (auto command = mailbox_coder::decode<VelkCommand>(platform::readWholeFile(entry.path())))
        commands.push_back(*command);
    }
    return commands;
  }

  // These three gather the effects of every run in one test. Nothing is cleared between runs, so
  // later checks see earlier commands, starts and log lines too.
  test_support::ScratchFolder folder_;
  test_support::FakeAppControl app_;
  std::vector<std::string> logged_;
};

TEST_F(AgentHookTest, WorkIsHandedToTheRunningAppWithTheAgentsProcess) {
  app_.serving = true;
  EXPECT_EQ(AgentHook::run({"claude-code"}, services(recordedLine("claude-code", "UserPromptSubmit"))), 0);
  const std::vector<VelkCommand> commands = sent();
  ASSERT_THAT(commands, SizeIs(1));
  EXPECT_EQ(commands[0].name, VelkCommandName::agentHook);
  const std::optional<HookEvent> event = AgentHooks::fromCommandArguments(commands[0].arguments);
  ASSERT_TRUE(event.has_value());
  // The pid and start time come from the fake agent in services(); the other fields come from the
  // recorded line. Comparing the whole struct also covers the trip through the command's
  // arguments.
  EXPECT_EQ(*event, (HookEvent{.client = "claude-code",
                               .sessionID = "4f1c9a2e-7b3d-4e51-9c0a-2d8e6f1b3a57",
                               .event = "UserPromptSubmit",
                               .project = "/home/ann/src/atlas",
                               .pid = 4242,
                               .pidStartTime = 43295}));
  EXPECT_THAT(app_.starts, IsEmpty());
  EXPECT_THAT(app_.wakes, IsEmpty()) << "the inbox watch wakes the app; the bus is not waited on";
  EXPECT_THAT(logged_, IsEmpty());
}

TEST_F(AgentHookTest, WithoutTheAppWorkStartsItAndAnEndIsDroppedWithOneLogLine) {
  app_.serving = false;
  AgentHook::run({"gemini-cli"}, services(recordedLine("gemini-cli", "BeforeTool")));
  EXPECT_THAT(sent(), SizeIs(1));
  ASSERT_THAT(app_.starts, SizeIs(1));
  EXPECT_EQ(app_.starts[0].program, VelkInfo::appName);

  // The counts stay at 1 because the command and the start of the first run are still there.
  // AfterAgent adds neither, only the log line.
  AgentHook::run({"gemini-cli"}, services(recordedLine("gemini-cli", "AfterAgent")));
  EXPECT_THAT(sent(), SizeIs(1));
  EXPECT_THAT(app_.starts, SizeIs(1));
  EXPECT_THAT(logged_,
              ElementsAre("Solvane dropped the AfterAgent event of Gemini CLI: the app is not running."));
}

TEST_F(AgentHookTest, CodexsNotifyProgramGivesTheEventAsItsLastArgument) {
  app_.serving = true;
  // The standard input is no event at all, so the decoded name can only have come from the
  // argument.
  AgentHook::run({"codex", recordedLine("codex", "agent-turn-complete")}, services("ignored"));
  const std::vector<VelkCommand> commands = sent();
  ASSERT_THAT(commands, SizeIs(1));
  EXPECT_EQ(AgentHooks::fromCommandArguments(commands[0].arguments)->event, "agent-turn-complete");
}

// The order of the runs matters because the log accumulates. SessionStart is recognised and passed
// over silently, so the log must be empty before the broken inputs add one line each. With no
// client argument the line says "AI agent".
TEST_F(AgentHookTest, EventsOfNoConsequenceAndBrokenInputSendNothing) {
  app_.serving = true;
  AgentHook::run({"codex"}, services(recordedLine("codex", "SessionStart")));
  EXPECT_THAT(logged_, IsEmpty());
  AgentHook::run({"codex"}, services("{\"half\": "));
  AgentHook::run({}, services(""));
  EXPECT_THAT(sent(), IsEmpty());
  EXPECT_THAT(logged_, ElementsAre("Solvane ignored a hook of Codex CLI: its input is no event it knows.",
                                   "Solvane ignored a hook of AI agent: its input is no event it knows."));
  // A mailbox that cannot be written is the log's, never the agent's.
  fs::create_directories(folder_.path());
  // With a plain file where the mailbox folder belongs, no inbox can be made beneath it. The run
  // must still return 0 and adds the third log line.
  platform::writeFileAtomically(folder_.path() / "mailbox", "a file, not a folder", {});
  EXPECT_EQ(AgentHook::run({"codex"}, services(recordedLine("codex", "PreToolUse"))), 0);
  ASSERT_THAT(logged_, SizeIs(3));
  EXPECT_THAT(logged_[2], HasSubstr("Solvane dropped a hook event: "));
}

TEST(AgentHookAncestryTest, TheAgentIsFoundAboveTheHooksShell) {
  test_support::ScratchFolder proc;
  using test_support::FakeProcess;
  // solvane <- sh -c <- node .../claude-code/cli.js <- bash (the terminal)
  test_support::writeFakeProcess(proc.path(), {.pid = 300, .ppid = 1, .name = "bash"});
  // The process name is only "node", so the script path in the command line has to give the agent
  // away. Arguments end in NUL as in the real /proc; each NUL is appended as a char because inside
  // a literal it would cut the text short.
  test_support::writeFakeProcess(proc.path(),
                                 {.pid = 310,
                                  .ppid = 300,
                                  .uid = ::getuid(),
                                  .name = "node",
                                  .cmdline = std::string("node") + '\0' +
                                             "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js" + '\0',
                                  .startTime = 51000});
  test_support::writeFakeProcess(proc.path(), {.pid = 320, .ppid = 310, .name = "sh"});
  test_support::writeFakeProcess(proc.path(), {.pid = 330, .ppid = 320, .name = "solvane"});
  std::optional<AgentHook::AgentProcess> agent = AgentHook::findAgent(330, proc.path().string());
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->pid, 310);
  EXPECT_EQ(agent->startTime, 51000);

  // An agent AgentDetect does not know: the first parent that is no shell.
  test_support::writeFakeProcess(proc.path(),
                                 {.pid = 310, .ppid = 300, .name = "my-agent", .startTime = 52000});
  // Process 310 has been overwritten in place. From 330 the walk passes sh at 320 and stops at
  // 310, before it reaches the terminal's bash at 300.
  agent = AgentHook::findAgent(330, proc.path().string());
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->pid, 310);
  EXPECT_EQ(AgentHook::findAgent(999, proc.path().string()), std::nullopt);
}

// Runs the built program in an environment rooted in a scratch folder. Since both output streams
// must stay empty and the status 0 even for bad input, the log file is the only place where the
// dropped Stop can be seen.
TEST(AgentHookProgramTest, PrintsNothingAndExitsZero) {
  test_support::ScratchFolder root;
  const auto environment = test_support::toolEnvironment(root.path().string());
  for (const auto& [arguments, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"hook", "claude-code"}, recordedLine("claude-code", "Stop")},
           {{"hook", "claude-code"}, recordedLine("claude-code", "SessionStart")},
           {{"hook"}, "not an event"},
       }) {
    const test_support::ToolRun run = test_support::runProgram(SOLVANE_TOOL, arguments, environment, input);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  // The dropped end of a turn is one line in the app's log.
  const std::string log =
      platform::readWholeFile(root.path() / "home/.local/state" / VelkInfo::appID / "app.log");
  EXPECT_THAT(log, HasSubstr("Solvane dropped the Stop event of Claude Code: the app is not running."));
}

}  // namespace
}  // namespace solvane
