// AI agents' leases replayed from the events each client documents for its hooks (fixtures in
// fixtures/hooks, one event a line), through the engine's mailbox command and the lease rule, with
// time driven through `now`.
#include "engine/agent_leases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ai_connect.h"
#include "engine/agent_lease_rule.h"
#include "engine/awake_engine.h"
#include "engine/mailbox_coder.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int32_t kAgentPID = 4242;
constexpr int64_t kAgentStart = 43295;  // FakeObservations' start time for every process

std::vector<std::string> recordedEvents(const std::string& client) {
  std::ifstream file(fs::path(SOLVANE_SOURCE_DIR) / "engine/tests/fixtures/hooks" / (client + ".jsonl"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The recorded line of `client` whose event is `name`, as `solvane hook` hands it over.
HookEvent recorded(const std::string& client, const std::string& name) {
  for (const std::string& line : recordedEvents(client)) {
    std::optional<HookEvent> event = AgentHooks::parseClientEvent(client, line);
    if (event && event->event == name) {
      event->pid = kAgentPID;
      event->pidStartTime = kAgentStart;
      return *event;
    }
  }
  throw std::runtime_error("no recorded " + name + " event of " + client);
}

TEST(AgentHooksTest, EachClientsRecordedEventsParseWithTheirEffect) {
  struct Case {
    std::string client;
    std::string session;
    std::string project;
    std::vector<std::pair<std::string, HookEffect>> events;
  };
  const std::vector<Case> cases{
      {"claude-code",
       "4f1c9a2e-7b3d-4e51-9c0a-2d8e6f1b3a57",
       "/home/ann/src/atlas",
       {{"SessionStart", HookEffect::none},
        {"UserPromptSubmit", HookEffect::take},
        {"PreToolUse", HookEffect::take},
        {"PostToolUse", HookEffect::take},
        {"Notification", HookEffect::touch},
        {"Stop", HookEffect::release},
        {"SessionEnd", HookEffect::release}}},
      {"codex",
       "019a7c2e-5d1f-7a80-b3c4-6e2f9d8a1b05",
       "/home/ann/work/api",
       {{"SessionStart", HookEffect::none},
        {"UserPromptSubmit", HookEffect::take},
        {"PreToolUse", HookEffect::take},
        {"PostToolUse", HookEffect::take},
        {"Stop", HookEffect::release},
        // The older notify program's JSON, given as its last argument.
        {"agent-turn-complete", HookEffect::release}}},
      {"gemini-cli",
       "8d0b6f4a-2c61-4a7e-a9f3-5e1d7c2b9a40",
       "/home/ann/src/notes",
       {{"SessionStart", HookEffect::none},
        {"BeforeAgent", HookEffect::take},
        {"BeforeTool", HookEffect::take},
        {"AfterTool", HookEffect::take},
        {"AfterAgent", HookEffect::release},
        {"SessionEnd", HookEffect::release}}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = recordedEvents(c.client);
    ASSERT_EQ(lines.size(), c.events.size()) << c.client;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(c.client + " line " + std::to_string(i + 1));
      std::optional<HookEvent> event = AgentHooks::parseClientEvent(c.client, lines[i]);
      ASSERT_TRUE(event.has_value());
      EXPECT_EQ(event->event, c.events[i].first);
      EXPECT_EQ(AgentHooks::effect(event->event), c.events[i].second);
      EXPECT_EQ(event->sessionID, c.session);
      EXPECT_EQ(event->project, c.project);
      // Through the mailbox command and back, unchanged.
      event->pid = kAgentPID;
      EXPECT_EQ(AgentHooks::fromCommandArguments(AgentHooks::commandArguments(*event)), event);
    }
    // Every event the AI tab registers us for does something, for a client known by its id.
    for (const HookClientTarget& client : HookClientTarget::all()) {
      EXPECT_EQ(AgentHooks::displayName(client.id), client.displayName);
      for (const std::string& name : client.events)
        EXPECT_NE(AgentHooks::effect(name), HookEffect::none) << name;
    }
  }
}

TEST(AgentHooksTest, TextThatIsNoEventIsRefused) {
  for (const char* text :
       {"", "not json", "[]", "{}", R"({"session_id": "x"})", R"({"hook_event_name": 3})"}) {
    EXPECT_EQ(AgentHooks::parseClientEvent("claude-code", text), std::nullopt) << text;
  }
  // Without a session id and without a process nothing keys the lease.
  EXPECT_EQ(AgentHooks::fromCommandArguments({{"event", "Stop"}}), std::nullopt);
  EXPECT_EQ(AgentHooks::fromCommandArguments({{"event", "Stop"}, {"pid", 77}})->sessionID, "pid 77");
}

// An engine on recorded holds with the lease rule beside it, as the app's mailbox server runs them.
class AgentLeasesTest : public ::testing::Test {
 protected:
  AgentLeasesTest()
      : home_("HOME", "/home/ann"),
        engine_(Mailbox{folder_.path() / "mailbox"}, machine_.observations(),
                std::make_unique<test_support::RecordingPowerExecutor>(performed_), holds_,
                EngineServices{.clock = [this] { return now_; },
                               .log = [this](const std::string& line) { logged_.push_back(line); }}),
        rule_(engine_) {}

  // One hook event as the mailbox brings it, then the tick and the rule.
  void hook(const HookEvent& event) {
    engine_.mailbox().send({.id = "0F0E0D0C-0B0A-4909-8807-060504030201",
                            .name = std::string(VelkCommandName::agentHook),
                            .arguments = AgentHooks::commandArguments(event),
                            .sent = now_});
    tick();
  }
  void hook(const std::string& client, const std::string& name) { hook(recorded(client, name)); }
  void tick() {
    engine_.tick(now_);
    rule_.apply(settings_, now_);
  }
  // Time passes with a tick every five seconds, as the app's timer gives it; false as soon as a tick
  // finds the computer not kept awake.
  bool awakeThroughout(std::chrono::seconds span) {
    const Date end = now_ + span;
    while (now_ < end) {
      now_ += 5s;
      tick();
      if (!engine_.isAwake()) return false;
    }
    return true;
  }
  std::optional<std::string> reason() const {
    const auto& session = engine_.state().session;
    if (!session) return std::nullopt;
    return session->request.reason.value_or("(none)");
  }

  test_support::ScopedEnvironment home_;
  test_support::ScratchFolder folder_;
  test_support::FakeObservations machine_;
  test_support::FakePowerHolds holds_;
  std::vector<PowerAction> performed_;
  std::vector<std::string> logged_;
  Date now_ = dateFromSeconds(1'800'000'000);
  AgentLeaseRule::Settings settings_;
  AwakeEngine engine_;
  AgentLeaseRule rule_;
};

TEST_F(AgentLeasesTest, ClaudeCodeSessionWithATenMinuteSilentReplyStaysAwake) {
  hook("claude-code", "SessionStart");
  EXPECT_FALSE(engine_.isAwake()) << "an agent waiting for its first prompt is not working";
  hook("claude-code", "UserPromptSubmit");
  EXPECT_EQ(reason(), AgentLeaseRule::kReason);
  EXPECT_TRUE((holds_.active() > 0));
  // The model thinks for ten minutes: no event, almost no CPU.
  EXPECT_TRUE(awakeThroughout(10min));
  hook("claude-code", "PreToolUse");
  EXPECT_TRUE(awakeThroughout(2min));
  hook("claude-code", "PostToolUse");
  hook("claude-code", "Stop");
  // The wind-down: the gap before the next prompt keeps the computer awake.
  EXPECT_TRUE(awakeThroughout(AgentLeases::windDown - 5s));
  hook("claude-code", "UserPromptSubmit");
  EXPECT_TRUE(awakeThroughout(AgentLeases::windDown + 1min));
  EXPECT_EQ(engine_.state().agents.size(), 1u);
}

TEST_F(AgentLeasesTest, StopThenNothingEndsTheSessionAfterTheWindDown) {
  for (const std::string client : {"claude-code", "codex", "gemini-cli"}) {
    SCOPED_TRACE(client);
    const std::string prompt = client == "gemini-cli" ? "BeforeAgent" : "UserPromptSubmit";
    const std::string end = client == "gemini-cli" ? "AfterAgent" : "Stop";
    hook(client, prompt);
    ASSERT_TRUE(engine_.isAwake());
    hook(client, end);
    const Date released = now_;
    // A second end of turn (Codex's notify after its Stop hook) does not put the end off.
    if (client == "codex") hook(client, "agent-turn-complete");
    while (engine_.isAwake() && now_ - released < 10min) {
      now_ += 5s;
      tick();
    }
    EXPECT_EQ(now_ - released, AgentLeases::windDown);
    ASSERT_TRUE(engine_.lastStop().has_value());
    EXPECT_EQ(engine_.lastStop()->reason, StopReason::leasesEnded());
    EXPECT_FALSE((holds_.active() > 0));
    EXPECT_THAT(engine_.state().agents, IsEmpty());
    now_ += 1h;
  }
}

TEST_F(AgentLeasesTest, TheAgentsProcessEndingEndsItsLease) {
  struct Case {
    const char* name;
    bool alive;
    std::optional<int64_t> startTime;
  };
  for (const Case& c : {Case{"killed", false, kAgentStart}, Case{"its pid given to another", true, 99}}) {
    SCOPED_TRACE(c.name);
    machine_.processAlive = true;
    machine_.processStartTime = kAgentStart;
    hook("claude-code", "UserPromptSubmit");
    ASSERT_TRUE(awakeThroughout(1min));
    // Ctrl+C or a crash: no Stop, no SessionEnd.
    machine_.processAlive = c.alive;
    machine_.processStartTime = c.startTime;
    now_ += 5s;
    tick();
    EXPECT_FALSE(engine_.isAwake());
    EXPECT_THAT(engine_.agentLeases().live(), IsEmpty());
  }
}

TEST_F(AgentLeasesTest, ALeaseNeverHeardFromAgainEndsAfterTheSilenceLimit) {
  HookEvent event = recorded("gemini-cli", "BeforeTool");
  event.pid.reset();  // no process found up the hook's parents
  event.pidStartTime.reset();
  hook(event);
  EXPECT_TRUE(awakeThroughout(AgentLeases::silenceLimit - 5s));
  now_ += 5s;
  tick();
  EXPECT_FALSE(engine_.isAwake());
}

TEST_F(AgentLeasesTest, AUsersOneHourSessionIsUntouchedByLeases) {
  KeepAwakeRequest hour;
  hour.until = now_ + 1h;
  engine_.start(hour, now_);
  const AwakeSession users = *engine_.state().session;

  hook("claude-code", "UserPromptSubmit");
  hook("gemini-cli", "BeforeAgent");
  EXPECT_EQ(engine_.state().session, users);
  hook("claude-code", "Stop");
  hook("gemini-cli", "SessionEnd");
  EXPECT_TRUE(awakeThroughout(AgentLeases::windDown + 1min));
  EXPECT_THAT(engine_.agentLeases().live(), IsEmpty());
  EXPECT_EQ(engine_.state().session->id, users.id);
  EXPECT_EQ(engine_.state().session->request, users.request);

  // Leases that outlive it keep the computer awake after it, in a session of their own.
  hook("codex", "UserPromptSubmit");
  now_ = users.request.until.value();
  tick();
  ASSERT_TRUE(engine_.lastStop().has_value());
  EXPECT_EQ(engine_.lastStop()->id, users.id);
  EXPECT_EQ(engine_.lastStop()->reason, StopReason::timeUp());
  EXPECT_EQ(reason(), AgentLeaseRule::kReason);

  // And a session started by hand replaces theirs, with nothing ended by the leases later.
  KeepAwakeRequest indefinite;
  indefinite.reason = "Render";
  engine_.start(indefinite, now_);
  tick();
  hook("codex", "Stop");
  EXPECT_TRUE(awakeThroughout(AgentLeases::windDown + 1min));
  EXPECT_EQ(reason(), "Render");
}

TEST_F(AgentLeasesTest, TheUsersStopKeepsTheLeasesSessionAwayUntilAnotherAgentWorks) {
  hook("claude-code", "UserPromptSubmit");
  engine_.stop(StopReason::userStopped(), now_);
  tick();
  hook("claude-code", "PreToolUse");
  EXPECT_FALSE(engine_.isAwake());
  hook("codex", "UserPromptSubmit");
  EXPECT_EQ(reason(), AgentLeaseRule::kReason);
}

TEST_F(AgentLeasesTest, NoSessionStartsAtTheBatteryFloor) {
  settings_.minBattery = 20;
  machine_.battery = BatteryReading{.percent = 15, .onBattery = true};
  hook("claude-code", "UserPromptSubmit");
  EXPECT_FALSE(engine_.isAwake());
  machine_.battery = BatteryReading{.percent = 60, .onBattery = true};
  tick();
  ASSERT_TRUE(engine_.isAwake());
  EXPECT_EQ(engine_.state().session->request.minBattery, 20);
  settings_.keepDisplayOn = true;
  EXPECT_EQ(AgentLeaseRule::request(settings_).keepDisplayOn, true);
}

TEST_F(AgentLeasesTest, WhileAgentsTakesALiveLeaseAsWork) {
  KeepAwakeRequest agents;
  agents.whileAgents = true;
  engine_.start(agents, now_);
  machine_.agentsWorking = false;  // waiting on the model: no CPU
  hook("codex", "UserPromptSubmit");
  EXPECT_TRUE(awakeThroughout(15min));
  EXPECT_EQ(engine_.state().session->request.whileAgents, true);
  hook("codex", "Stop");
  // The lease's wind-down, then the CPU rule's quiet minutes.
  EXPECT_FALSE(awakeThroughout(30min));
  EXPECT_EQ(engine_.lastStop()->reason, StopReason::agentsDone());
}

TEST_F(AgentLeasesTest, HookCommandsGetNoReplyAndTheStatusNamesTheAgents) {
  hook("claude-code", "UserPromptSubmit");
  HookEvent codex = recorded("codex", "PreToolUse");
  hook(codex);
  std::error_code error;
  EXPECT_TRUE(!fs::exists(engine_.mailbox().outbox()) || fs::is_empty(engine_.mailbox().outbox(), error));

  const std::optional<AwakeState> state = engine_.mailbox().readState();
  ASSERT_TRUE(state.has_value());
  ASSERT_EQ(state->agents.size(), 2u);
  EXPECT_EQ(state->agents, engine_.agentLeases().live());
  EXPECT_EQ(state->agents[1].pid, kAgentPID);
  EXPECT_EQ(AgentLeases::names(state->agents), "Claude Code in ~/src/atlas and Codex CLI in ~/work/api");
  // Written and read back field by field.
  EXPECT_EQ(mailbox_coder::decode<AwakeState>(mailbox_coder::encode(*state)), state);

  hook("codex", "Stop");
  const ActionResult status = VelkActions::status(engine_.mailbox(), now_, {});
  EXPECT_THAT(status.text,
              HasSubstr("Keeping the computer awake indefinitely \u2014 AI agents working. Working agents: "
                        "Claude Code in ~/src/atlas and Codex CLI in ~/work/api."));
  const JSONValue agents = *(*status.data)["agents"];
  ASSERT_EQ(agents.asArray()->size(), 2u);
  EXPECT_EQ(*agents.asArray()->at(1)["name"], JSONValue("Codex CLI"));
  EXPECT_EQ(*agents.asArray()->at(0)["releasing_at"], JSONValue(nullptr));
  EXPECT_EQ(*agents.asArray()->at(1)["releasing_at"], JSONValue(isoString(now_ + AgentLeases::windDown)));
}

}  // namespace
}  // namespace solvane
