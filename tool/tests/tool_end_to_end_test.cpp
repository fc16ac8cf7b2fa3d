// The tool and a running app together: the four changing actions, through the command line and
// through MCP tools/call, answered by the engine's test host standing in for the app on a temporary
// mailbox; and the tool starting the app itself when none runs. The tool runs from a test bundle whose
// Contents/MacOS/Solvane is the test host, so whatever it starts is the host, never a real app.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "platform/bus_module.h"
#include "platform/testing/child_process.h"
#include "platform/testing/other_user.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"
#include "tool/tests/tool_app_fixture.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::Host;
using test_support::ScratchFolder;
using test_support::ToolAppFixture;
using test_support::ToolRun;

// Parameter: true for MCP tools/call, false for the command line.
class ToolEndToEndTest : public ToolAppFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ToolEndToEndTest, ChangingActionsAreAnsweredByTheRunningApp) {
  Host host(environment_, stateFile());
  ASSERT_TRUE(fs::exists(stateFile()));

  Outcome started = perform(GetParam(), "keep_awake", {"--duration", "2h", "--reason", "Rendering"},
                            R"({"duration":"2h","reason":"Rendering"})");
  EXPECT_TRUE(started.ok) << started.text;
  EXPECT_FALSE(started.text.empty());
  JSONValue awake = statusData();
  EXPECT_EQ(awake["orvent_active"], JSONValue(true));
  EXPECT_TRUE(awake["until"]->asString() != nullptr);

  Outcome stopped = perform(GetParam(), "stop_keep_awake", {}, "{}");
  EXPECT_TRUE(stopped.ok) << stopped.text;
  EXPECT_EQ(statusData()["orvent_active"], JSONValue(false));

  Outcome scheduled = perform(GetParam(), "schedule_power", {"--action", "sleep", "--at", "2h"},
                              R"({"action":"sleep","at":"2h"})");
  EXPECT_TRUE(scheduled.ok) << scheduled.text;
  EXPECT_EQ((*statusData()["scheduled"])["action"], JSONValue("sleep"));

  Outcome cancelled = perform(GetParam(), "cancel_schedule", {}, "{}");
  EXPECT_TRUE(cancelled.ok) << cancelled.text;
  EXPECT_EQ(statusData()["scheduled"], JSONValue(nullptr));

  // The app's own refusal comes back as the action's failure.
  Outcome past = perform(GetParam(), "schedule_power", {"--action", "shutdown", "--at", "0:00 today"},
                         R"({"action":"shutdown","at":"0:00 today"})");
  EXPECT_FALSE(past.ok);
  EXPECT_EQ(past.text, GetParam() ? "That time is in the past." : "error: That time is in the past.\n");
  EXPECT_EQ(statusData()["scheduled"], JSONValue(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Transports, ToolEndToEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("MCP") : std::string("CommandLine");
                         });

class ToolStartsTheAppTest : public ToolAppFixture {};

// Run once, through the command line, from a link on a search-path folder outside the bundle.
TEST_F(ToolStartsTheAppTest, WithNoAppRunningTheToolStartsTheBundlesApp) {
  fs::create_directories(root_.path() / "bin");
  fs::create_symlink(tool(), root_.path() / "bin/solvane");
  ToolRun started = test_support::runProgram(root_.path() / "bin/solvane", {"keep_awake", "--duration", "2h"},
                                             environment_);

  // Stop the host the tool started, whatever the outcome: it is not our child.
  if (std::optional<int64_t> pid = [&]() -> std::optional<int64_t> {
        if (!fs::exists(stateFile())) return std::nullopt;
        std::optional<JSONValue> appPID = JSONValue::parse(test_support::readFile(stateFile()))["appPID"];
        return appPID ? appPID->intValue() : std::nullopt;
      }()) {
    kill(static_cast<pid_t>(*pid), SIGTERM);
    test_support::waitUntil([&] { return kill(static_cast<pid_t>(*pid), 0) != 0; }, std::chrono::seconds(10));
  } else {
    ADD_FAILURE() << "no app wrote the state file";
  }

  EXPECT_TRUE(started.exited);
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.err, "");
  EXPECT_FALSE(started.out.empty());
}

// A mailbox that someone else prepared or can change is never used: the tool says so at once and
// leaves nothing there. Handing a folder to another user needs root; without it those rows skip.
TEST_F(ToolAppFixture, AMailboxThatIsNotTheUsersAloneIsRefused) {
  using test_support::makeFolder;
  const fs::path mailbox = root_.path() / "mailbox";
  struct Case {
    std::string label;
    std::function<void()> prepare;
    std::vector<std::string> arguments;
    std::string refusal;  // "<path>: <why>"
    bool needsRoot = false;
  };
  auto giveAway = [](const fs::path& path) { ASSERT_TRUE(test_support::giveToOtherUser(path)); };
  const Case cases[] = {
      {.label = "another user's mailbox open to all, where that user dropped a command",
       .prepare =
           [&] {
             makeFolder(mailbox / "inbox", 0777);
             std::ofstream(mailbox / "inbox" / "6F9619FF-8B86-4D11-B42D-00C04FC964FF.json")
                 << R"({"arguments":{"action":"shutdown","at":"1m"},"id":"6F9619FF-8B86-4D11-B42D-00C04FC964FF",)"
                 << R"("name":"schedule_power","sent":"2025-06-18T21:00:00Z"})";
             ::chmod(mailbox.c_str(), 0777);
             giveAway(mailbox);
             giveAway(mailbox / "inbox");
           },
       .arguments = {"keep_awake", "--duration", "1h"},
       .refusal = mailbox.string() + ": it belongs to another user",
       .needsRoot = true},
      {.label = "another user's private mailbox, asked for the status",
       .prepare =
           [&] {
             makeFolder(mailbox, 0700);
             giveAway(mailbox);
           },
       .arguments = {"awake_status"},
       .refusal = mailbox.string() + ": it belongs to another user",
       .needsRoot = true},
      {.label = "an inbox that leads elsewhere",
       .prepare =
           [&] {
             makeFolder(mailbox, 0700);
             makeFolder(root_.path() / "elsewhere", 0700);
             fs::create_directory_symlink(root_.path() / "elsewhere", mailbox / "inbox");
           },
       .arguments = {"stop_keep_awake"},
       .refusal = (mailbox / "inbox").string() + ": it is a symbolic link"},
      {.label = "a state file others can write",
       .prepare =
           [&] {
             makeFolder(mailbox, 0700);
             std::ofstream(mailbox / "state.json") << R"({"updated":"2025-06-18T21:00:00Z"})";
             ::chmod((mailbox / "state.json").c_str(), 0666);
           },
       .arguments = {"awake_status"},
       .refusal = (mailbox / "state.json").string() + ": other users can write to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && !test_support::canGiveAway()) continue;
    fs::remove_all(mailbox);
    fs::remove_all(root_.path() / "elsewhere");
    c.prepare();
    ToolRun refused = run(c.arguments);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "error: Solvane will not use " + c.refusal + ".\n");
    // No app was started for it and nothing was written into it: a planted command stays alone.
    EXPECT_FALSE(fs::exists(mailbox / "app.lock"));
    EXPECT_FALSE(fs::exists(mailbox / "outbox"));
    for (const fs::path& inbox : {mailbox / "inbox", fs::path(root_.path() / "elsewhere")}) {
      SCOPED_TRACE(inbox.string());
      if (!fs::is_directory(fs::symlink_status(inbox))) continue;
      EXPECT_LE(std::distance(fs::directory_iterator(inbox), fs::directory_iterator()), 1);
    }
  }
}

// `solvane run`: the command in front, the app keeping the computer awake for the command's process.
class ToolRunTest : public ToolAppFixture {
 protected:
  // The running session's request in the state file, when it names a process.
  std::optional<JSONValue> processSession() const {
    if (!fs::exists(stateFile())) return std::nullopt;
    std::optional<JSONValue> session = JSONValue::parse(test_support::readFile(stateFile()))["session"];
    if (!session || !(*session)["request"] || !(*(*session)["request"])["whilePID"]) return std::nullopt;
    return (*session)["request"];
  }

  // The state file once the app has ended the command's session: the after-action it left, if any.
  std::optional<JSONValue> scheduleOnceTheSessionEnded() const {
    EXPECT_TRUE(test_support::waitUntil([&] { return !processSession(); }));
    std::optional<JSONValue> schedule = JSONValue::parse(test_support::readFile(stateFile()))["schedule"];
    if (schedule && *schedule == JSONValue(nullptr)) return std::nullopt;
    return schedule;
  }

  // A command that waits until the app's state names its own process, then ends with `ending`.
  std::vector<std::string> commandKeptAwake(const std::string& ending) const {
    return {"sh", "-c",
            "i=0; until grep -q \"\\\"whilePID\\\":$$[,}]\" \"$0\"; do i=$((i+1)); "
            "[ $i -gt 600 ] && exit 99; sleep 0.05; done; " +
                ending,
            stateFile()};
  }
};

// The after-action comes only after a command that succeeded, or with --even-on-failure after one that
// failed; the state file has it then and only then.
TEST_F(ToolRunTest, TheAfterActionFollowsTheCommandsSuccess) {
  Host host(environment_, stateFile());
  struct Case {
    std::string label;
    std::vector<std::string> options;
    std::string ending;
    int status;
    std::string err;
    std::optional<std::string> action;  // none: nothing is scheduled
  };
  const Case cases[] = {
      {"success", {"--then", "sleep"}, "exit 0", 0, "", "sleep"},
      {"success, then shutdown", {"--then", "shutdown"}, "true", 0, "", "shutdown"},
      {"a failure",
       {"--then", "sleep"},
       "exit 3",
       3,
       "Not putting the computer to sleep: the command exited with status 3.\n",
       std::nullopt},
      {"a failure of a shutdown",
       {"--then", "shutdown"},
       "exit 1",
       1,
       "Not shutting the computer down: the command exited with status 1.\n",
       std::nullopt},
      {"a failure, even on failure",
       {"--then", "shutdown", "--even-on-failure"},
       "exit 3",
       3,
       "",
       "shutdown"},
      {"a crash",
       {"--then", "sleep"},
       "kill -SEGV $$",
       128 + SIGSEGV,
       "Not putting the computer to sleep: the command was ended by signal 11 (Segmentation fault).\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> arguments = {"run"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("--");
    for (const std::string& word : commandKeptAwake(c.ending)) arguments.push_back(word);
    ToolRun done = run(arguments);
    EXPECT_TRUE(done.exited);
    EXPECT_EQ(done.status, c.status);
    EXPECT_EQ(done.err, c.err);
    std::optional<JSONValue> schedule = scheduleOnceTheSessionEnded();
    EXPECT_EQ(schedule ? std::optional((*schedule)["action"]) : std::nullopt,
              c.action ? std::optional(JSONValue(*c.action)) : std::nullopt);
    EXPECT_EQ(run({"cancel_schedule"}).status, 0);
  }
}

TEST_F(ToolRunTest, TheCommandsStatusComesBackAfterTheAppKeptItsProcessAwake) {
  Host host(environment_, stateFile());
  // The command waits until the app's state names its own process, keeps a copy, then exits 3.
  const std::string seen = root_.path() / "seen.json", pidFile = root_.path() / "pid";
  const std::string script =
      "echo $$ > \"$2\"; i=0; until grep -q \"\\\"whilePID\\\":$$[,}]\" \"$0\"; do i=$((i+1)); "
      "[ $i -gt 600 ] && exit 99; sleep 0.05; done; cp \"$0\" \"$1\"; exit 3";
  struct Case {
    std::string label;
    std::vector<std::string> options;
    JSONValue then;
    JSONValue keepDisplayOn;
    std::string reason;  // empty: the command line, shortened
    std::string err;
  };
  const Case cases[] = {
      {.label = "defaults", .options = {}, .then = "none", .keepDisplayOn = false},
      // The after-action is not the session's: the tool asks for it once the command has succeeded.
      {.label = "every option",
       .options = {"--then", "Sleep", "--keep-display-on", "--reason", "Nightly backup"},
       .then = "none",
       .keepDisplayOn = true,
       .reason = "Nightly backup",
       .err = "Not putting the computer to sleep: the command exited with status 3.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> arguments = {"run"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--", "sh", "-c", script, stateFile(), seen, pidFile});
    ToolRun done = run(arguments);
    EXPECT_TRUE(done.exited);
    EXPECT_EQ(done.status, 3) << done.err;
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.err, c.err);
    ASSERT_TRUE(fs::exists(seen));
    JSONValue request = *(*JSONValue::parse(test_support::readFile(seen))["session"])["request"];
    EXPECT_EQ(request["whilePID"], JSONValue(std::stod(test_support::readFile(pidFile))));
    EXPECT_EQ(request["then"], c.then);
    EXPECT_EQ(request["keepDisplayOn"], c.keepDisplayOn);
    if (c.reason.empty()) {
      std::optional<JSONValue> given = request["reason"];
      const std::string* reason = given ? given->asString() : nullptr;
      ASSERT_NE(reason, nullptr);
      EXPECT_TRUE(reason->starts_with("sh -c 'echo $$ > \"$2\"; i=0;")) << *reason;
      EXPECT_TRUE(reason->ends_with("\u2026")) << *reason;
    } else {
      EXPECT_EQ(request["reason"], JSONValue(c.reason));
    }
    fs::remove(seen);
    EXPECT_EQ(scheduleOnceTheSessionEnded(), std::nullopt);
  }
}

TEST_F(ToolRunTest, CtrlCReachesTheCommandAndCancelsTheAfterAction) {
  Host host(environment_, stateFile());
  for (const bool evenOnFailure : {false, true}) {
    SCOPED_TRACE(evenOnFailure);
    std::vector<std::string> arguments = {"run", "--then", "sleep"};
    if (evenOnFailure) arguments.push_back("--even-on-failure");
    arguments.insert(arguments.end(), {"--", "sleep", "60"});
    test_support::StartedProgram started(tool(), arguments, environment_);
    std::optional<JSONValue> request;
    ASSERT_TRUE(test_support::waitUntil([&] { return (request = processSession()).has_value(); }));
    const auto command = static_cast<pid_t>(*(*request)["whilePID"]->intValue());
    EXPECT_NE(command, started.pid());
    // What the terminal does on Ctrl+C: the signal to its whole foreground group, tool and command.
    ASSERT_EQ(kill(-started.pid(), SIGINT), 0);
    ToolRun done = started.finish();
    EXPECT_TRUE(done.exited) << "the tool died of signal " << done.status;
    EXPECT_EQ(done.status, 128 + SIGINT);
    EXPECT_EQ(done.err,
              "Not putting the computer to sleep: the command was ended by signal 2 (Interrupt).\n");
    EXPECT_NE(kill(command, 0), 0);
    EXPECT_EQ(scheduleOnceTheSessionEnded(), std::nullopt);
  }
}

// Whatever ends the tool ends its command: a terminate or hang-up is passed on, and a tool killed
// outright takes the command with it.
TEST_F(ToolRunTest, TheCommandDoesNotOutliveTheTool) {
  Host host(environment_, stateFile());
  // Running, not a zombie waiting for a parent to reap it.
  auto running = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
  };
  for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    test_support::StartedProgram started(tool(), {"run", "--then", "shutdown", "--", "sleep", "60"},
                                         environment_);
    std::optional<JSONValue> request;
    ASSERT_TRUE(test_support::waitUntil([&] { return (request = processSession()).has_value(); }));
    const auto command = static_cast<pid_t>(*(*request)["whilePID"]->intValue());
    ASSERT_TRUE(running(command));
    // To the tool alone, as `kill` or a closing terminal window sends it.
    ASSERT_EQ(kill(started.pid(), signal), 0);
    EXPECT_TRUE(test_support::waitUntil([&] { return !running(command); }, std::chrono::seconds(10)));
    ToolRun done = started.finish();
    if (signal == SIGKILL) {
      EXPECT_FALSE(done.exited);
    } else {
      EXPECT_TRUE(done.exited);
      EXPECT_EQ(done.status, 128 + signal);
      EXPECT_EQ(done.err,
                "Not shutting the computer down: the command was ended by " +
                    std::string(signal == SIGTERM ? "signal 15 (Terminated)" : "signal 1 (Hangup)") + ".\n");
    }
    EXPECT_EQ(scheduleOnceTheSessionEnded(), std::nullopt);
  }
}

TEST_F(ToolRunTest, TheSessionThatTheRunReplacesIsNamed) {
  Host host(environment_, stateFile());
  ASSERT_EQ(run({"keep_awake", "--duration", "1h", "--reason", "Rendering"}).status, 0);
  ToolRun done = run({"run", "--", "true"});
  EXPECT_EQ(done.status, 0);
  EXPECT_TRUE(done.err.starts_with("Replacing the running session: Keeping the computer awake until "))
      << done.err;
  EXPECT_TRUE(done.err.ends_with(" left) \u2014 Rendering.\n")) << done.err;
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
}

// No app can be reached: a bundle holding the tool alone, and no desktop entry or bus to start one.
TEST_F(ToolAppFixture, WithoutAnAppTheCommandStillRunsAndOneLineSaysSo) {
  const fs::path lone = root_.path() / "Lone.app/Contents/MacOS/solvane";
  fs::create_directories(lone.parent_path());
  fs::copy_file(SOLVANE_TOOL, lone);
  fs::create_directories((lone.parent_path() / platform::kBusModuleFile).parent_path());
  fs::copy_file(SOLVANE_BUS_MODULE, lone.parent_path() / platform::kBusModuleFile);
  ToolRun done = test_support::runProgram(lone, {"run", "--", "sh", "-c", "cat; echo done >&2; exit 5"},
                                          environment_, "typed in\n");
  EXPECT_TRUE(done.exited);
  EXPECT_EQ(done.status, 5);
  EXPECT_EQ(done.out, "typed in\n");
  // The warning and the command's own line, in whichever order the two wrote them.
  const std::string warning =
      "warning: Not keeping the computer awake while this runs: Could not open the Solvane app. Is it "
      "installed?\n";
  EXPECT_NE(done.err.find(warning), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("done\n"), std::string::npos) << done.err;
  EXPECT_EQ(done.err.size(), warning.size() + 5) << done.err;
}

TEST_F(ToolAppFixture, OurOwnMailboxOpenToAllIsTightenedAndUsed) {
  const fs::path mailbox = root_.path() / "mailbox";
  fs::create_directories(mailbox / "inbox");
  ::chmod(mailbox.c_str(), 0777);
  ::chmod((mailbox / "inbox").c_str(), 0777);
  Host host(environment_, stateFile());
  ToolRun keep = run({"keep_awake", "--duration", "1h"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  for (const fs::path& folder : {mailbox, mailbox / "inbox", mailbox / "outbox"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST_F(ToolAppFixture, AStateFileThatIsAPipeDoesNotBlockTheStatus) {
  fs::create_directories(root_.path() / "mailbox");
  ASSERT_EQ(::mkfifo(stateFile().c_str(), 0600), 0);
  ToolRun status = run({"awake_status", "--json"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ((*JSONValue::parse(status.out)["data"])["orvent_active"], JSONValue(false));
}

}  // namespace
}  // namespace solvane
