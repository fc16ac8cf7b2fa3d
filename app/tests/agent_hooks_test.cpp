// AI agents' hook events through the app's mailbox server: the lease rule's session with the General
// tab's settings, and the agents and their projects named in the menu's agent line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/awake_model.h"
#include "app/mailbox_server.h"
#include "app/tests/app_test_support.h"
#include "engine/agent_lease_rule.h"
#include "engine/agent_leases.h"
#include "engine/velk_info.h"
#include "platform/process_signal.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;
using test_support::kNow;
using test_support::ModelHarness;

VelkCommand hookCommand(const std::string& client, const std::string& event, const std::string& cwd) {
  // The session ID is derived from the client, so a client's start and end events belong to the
  // same session. The test's own process ID stands for the agent, since that process is sure to be
  // alive throughout.
  const HookEvent hook{.client = client,
                       .sessionID = client + "-session",
                       .event = event,
                       .project = cwd,
                       .pid = platform::ownProcessID()};
  // The event's length plus 10 supplies the last two digits of the ID: "Stop" gives 14 and
  // "UserPromptSubmit" gives 26. The four events used here differ in length and so get different
  // IDs; a new event as long as one of them would share its ID.
  return {"0F0E0D0C-0B0A-4909-8807-0605040302" + std::to_string(event.size() + 10),
          std::string(VelkCommandName::agentHook), AgentHooks::commandArguments(hook), kNow};
}

TEST(AgentHooksAppTest, TheServersTickKeepsTheComputerAwakeWhileAgentsWorkAndNamesThem) {
  // A fixed home folder makes the expected "~/src/atlas" independent of who runs the test. The
  // other project lies outside it and keeps its full path.
  test_support::ScopedEnvironment home("HOME", "/home/ann");
  ModelHarness harness;
  harness.settings()->setValue("keepDisplayOn", true);
  auto model = harness.make();
  ASSERT_FALSE(model->isAwake());

  harness.mailbox().send(hookCommand("claude-code", "UserPromptSubmit", "/home/ann/src/atlas"));
  harness.mailbox().send(hookCommand("gemini-cli", "BeforeAgent", "/srv/notes"));
  // Sending only leaves the commands in the mailbox; the tick is what takes them in and starts the
  // session.
  model->tick();
  // This has to be an ASSERT, because the next line dereferences the optional session.
  ASSERT_TRUE(model->engine().isAwake());
  const AwakeSession& session = *model->engine().state().session;
  EXPECT_EQ(session.request.reason, AgentLeaseRule::kReason);
  EXPECT_TRUE(session.request.keepDisplayOn);
  EXPECT_EQ(model->statusLine(), "Keeping the computer and display awake while AI agents are working.");
  EXPECT_EQ(model->agentLine(), "AI agents working: Claude Code in ~/src/atlas and Gemini CLI in /srv/notes");

  harness.mailbox().send(hookCommand("claude-code", "Stop", "/home/ann/src/atlas"));
  harness.mailbox().send(hookCommand("gemini-cli", "SessionEnd", "/srv/notes"));
  model->tick();
  EXPECT_TRUE(model->engine().isAwake()) << "the wind-down";
  // The clock lands exactly on the end of the wind-down, so the limit itself must already count as
  // over.
  harness.clock = kNow + AgentLeases::windDown;
  model->tick();
  EXPECT_FALSE(model->engine().isAwake());
  EXPECT_EQ(model->agentLine(), std::nullopt);
  EXPECT_NE(model->lastEndedLine().value_or("").find("when the AI agents finished"), std::string::npos)
      << model->lastEndedLine().value_or("");
}

}  // namespace
}  // namespace solvane
