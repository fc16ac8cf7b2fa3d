// What the real tool tells an agent about the machine and about Solvane's session: awake_status over a
// private logind whose locks real systemd-inhibit processes hold, the status data during a session
// the test host runs, and every tool's structured reply checked against its outputSchema by a JSON
// Schema validator (python3-jsonschema).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/mailbox.h"
#include "engine/velk_actions.h"
#include "platform/testing/fake_power_sources.h"
#include "platform/testing/private_logind.h"
#include "platform/testing/scoped_environment.h"
#include "tool/mcp_server.h"
#include "tool/tests/tool_app_fixture.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Host;
using test_support::InhibitLock;
using test_support::PrivateLogind;
using test_support::ScopedEnvironment;
using test_support::ToolAppFixture;
using test_support::ToolRun;

// Looks only for the two programs on disk and starts neither, so a test can skip before it sets
// anything up.
bool haveBus() { return fs::exists("/usr/bin/dbus-daemon") && fs::exists("/usr/bin/python3"); }

class ToolStatusTest : public ToolAppFixture {
 protected:
  // Runs the real program on the command line and returns the reply's "data" object. When text is
  // given it also receives the "text" of that same reply, so a test can compare both without a
  // second run in between. A failed exit is recorded with EXPECT because ASSERT cannot be used in
  // a function that returns a value.
  JSONValue status(std::string* text = nullptr) {
    ToolRun run = this->run({"awake_status", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    JSONValue reply = JSONValue::parse(run.out);
    if (text) *text = *reply["text"]->asString();
    return *reply["data"];
  }
};

TEST_F(ToolStatusTest, EachLockAppearsOnceInItsHoldersOwnWords) {
  if (!haveBus() || !InhibitLock::available()) GTEST_SKIP() << "no dbus-daemon or systemd-inhibit";
  PrivateLogind logind;
  // systemd-inhibit, started from here, finds the bus where the tool will look.
  ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", logind.address());
  // The scoped variable above serves processes started from this one. The tool's runs are handed
  // environment_, so the address has to be set here too.
  environment_["DBUS_SYSTEM_BUS_ADDRESS"] = logind.address();
  environment_["DBUS_SESSION_BUS_ADDRESS"] = logind.address();

  // One row per inhibitor: the options systemd-inhibit is started with, and what the tool is
  // expected to report about it.
  struct Lock {
    std::vector<std::string> options;
    std::string holder;  // as the data names it
    std::string reason;
    std::string line;  // without " (...pid N)" and what follows
    // Picks the list the lock is expected in: delaying when true, preventing when false.
    bool delays = false;
    // Marks the lock taken in Solvane's name, whose reason the text shortens.
    bool solvanes = false;
  };
  // The first row gives neither --what nor --mode and so takes systemd-inhibit's defaults. The row
  // with an empty --why covers a lock without a reason. Solvane's row has to stay last, because
  // held.back() is used as the app's process below.
  const std::vector<Lock> locks = {
      {.options = {"--who=Video Export", "--why=Rendering video"},
       .holder = "Video Export",
       .reason = "Rendering video",
       .line = "- Video Export (systemd-inhibit, pid "},
      {.options = {"--what=idle:sleep", "--who=Nightly backup", "--why=rsync to NAS"},
       .holder = "Nightly backup",
       .reason = "rsync to NAS",
       .line = "- Nightly backup (systemd-inhibit, pid "},
      {.options = {"--what=sleep", "--mode=delay", "--who=NetworkManager", "--why=Turn off networks"},
       .holder = "NetworkManager",
       .reason = "Turn off networks",
       .line = "- NetworkManager (systemd-inhibit, pid ",
       .delays = true},
      {.options = {"--what=idle", "--who=Photo import", "--why="},
       .holder = "Photo import",
       .reason = "",
       .line = "- Photo import (systemd-inhibit, pid "},
      {.options = {"--what=idle", "--who=Solvane", "--why=Solvane: keep awake until 20:43 (30m)"},
       .holder = "Solvane",
       .reason = "Solvane: keep awake until 20:43 (30m)",
       .line = "- Solvane (pid ",
       .solvanes = true},
  };
  // Keeps the inhibitors until the test ends, in the order of locks, so held[i] belongs to
  // locks[i].
  std::vector<std::unique_ptr<InhibitLock>> held;
  for (const Lock& lock : locks) held.push_back(std::make_unique<InhibitLock>(logind, lock.options));

  // Solvane runs, as the process that holds its lock.
  AwakeState state;
  // A session of half an hour, put together by hand: no test host runs here, only the saved state
  // speaks for the app.
  KeepAwakeRequest request;
  request.until = currentDate() + 30min;
  state.session = AwakeSession("S", currentDate(), request);
  // The same pid stands in the saved state and on the last lock, which ties that lock to the
  // running app.
  state.appPID = held.back()->pid();
  // Has to be saved before status() starts the tool, which reads the session from this mailbox.
  Mailbox{root_.path() / "mailbox"}.saveState(state);

  // The expected text and data are built in one pass over locks, so both lists follow the order in
  // which the locks were taken.
  std::string preventing = "Preventing system sleep:";
  std::string delaying = "Delaying sleep briefly (not preventing it):";
  JSONValue::Array blocking, delayed;
  for (size_t i = 0; i < locks.size(); ++i) {
    const Lock& lock = locks[i];
    // Pids are known only once the processes run, so each line is finished here. With pid 4321 the
    // first row becomes "- Video Export (systemd-inhibit, pid 4321): Rendering video", while Photo
    // import ends at the closing bracket with no colon. The data keeps lock.reason in full,
    // including the "Solvane: " the text leaves out.
    const std::string pid = std::to_string(held[i]->pid());
    // Our own name already says whose it is; everyone else's words stay as they are.
    const std::string reason = lock.solvanes ? "keep awake until 20:43 (30m)" : lock.reason;
    (lock.delays ? delaying : preventing) +=
        "\n" + lock.line + pid + ")" + (reason.empty() ? "" : ": " + reason);
    (lock.delays ? delayed : blocking)
        .push_back(JSONValue::object({{"pid", held[i]->pid()},
                                      {"process", "systemd-inhibit"},
                                      {"holder", lock.holder},
                                      {"name", lock.reason}}));
  }
  std::string text;
  JSONValue data = status(&text);
  // Compares everything after the first line, so the opening line is not checked here.
  EXPECT_EQ(text.substr(text.find('\n') + 1), preventing + "\n" + delaying);
  EXPECT_EQ(data["blocking_sleep"], JSONValue(blocking));
  EXPECT_EQ(data["delaying_sleep"], JSONValue(delayed));
}

TEST_F(ToolStatusTest, DuringASessionTheDataCarriesWhatTheTextSays) {
  struct Case {
    std::string label;
    std::optional<std::string> refusal;  // the system's, for every hold
  };
  // The same session is checked twice, once with the hold granted and once with the system
  // refusing it.
  for (const Case& c :
       {Case{.label = "held"}, Case{.label = "refused", .refusal = "logind is not running"}}) {
    SCOPED_TRACE(c.label);
    // A copy, so that the refusal reaches this round's host alone and neither the tool's own runs
    // nor the next round.
    std::map<std::string, std::string> hostEnvironment = environment_;
    if (c.refusal) hostEnvironment["SOLVANE_TEST_HOST_REFUSE"] = *c.refusal;
    // Clears what the previous round left, before the new host starts, so its session cannot be
    // mistaken for this one's.
    fs::remove_all(root_.path() / "mailbox");
    Host host(hostEnvironment, stateFile());
    ToolRun started = run({"keep_awake", "--duration", "2h", "--then", "sleep", "--keep-display-on",
                           "--reason", "Nightly build"});
    ASSERT_EQ(started.status, 0) << started.err;

    std::string text;
    JSONValue data = status(&text);
    EXPECT_EQ(data["orvent_active"], JSONValue(true));
    const std::optional<JSONValue> session = data["session"];
    ASSERT_TRUE(session && session->asObject()) << data.jsonLine();
    const JSONValue stopWhen = *(*session)["stop_when"];
    // The end time appears at the top of the data and again within the session, and the two must
    // agree.
    EXPECT_EQ(stopWhen["until"], data["until"]);
    ASSERT_TRUE(stopWhen["until"]->asString());
    const std::optional<int64_t> left = stopWhen["seconds_left"]->intValue();
    ASSERT_TRUE(left);
    // Two hours are 7200 seconds, and the status is read after the start, so no more than that can
    // be left. A slow machine gets almost a minute: 7141 passes, 7140 fails.
    EXPECT_GT(*left, 7200 - 60);
    EXPECT_LE(*left, 7200);
    // Conditions that were not asked for must still be present, as null here and as false below. A
    // missing key would fail the comparison.
    for (const char* key : {"while_app", "while_pid"}) EXPECT_EQ(stopWhen[key], JSONValue(nullptr)) << key;
    for (const char* key : {"until_downloads_done", "while_agents", "indefinite"})
      EXPECT_EQ(stopWhen[key], JSONValue(false)) << key;
    EXPECT_TRUE((*session)["started"]->asString());
    EXPECT_EQ((*session)["reason"], JSONValue("Nightly build"));
    EXPECT_EQ((*session)["then"], JSONValue("sleep"));
    EXPECT_EQ((*session)["keep_display_on"], JSONValue(true));
    // No battery limit was passed to keep_awake, so this is the value filled in without one.
    EXPECT_EQ((*session)["stop_below_battery"], JSONValue(10));
    // A refusal does not end the session: keep_awake still exits with 0 and the session is still
    // listed, but as not held, with the system's words in hold_refused.
    EXPECT_EQ((*session)["held"], JSONValue(!c.refusal));
    EXPECT_EQ((*session)["hold_refused"], c.refusal ? JSONValue(*c.refusal) : JSONValue(nullptr));
    EXPECT_EQ((*session)["lid_held"], JSONValue(!c.refusal));
    EXPECT_EQ(data["delaying_sleep"], JSONValue(JSONValue::Array{}));
    // The text says the same.
    EXPECT_NE(text.find("Nightly build"), std::string::npos) << text;
    // Checked both ways: the word must appear when the hold was refused and must be absent when it
    // was granted.
    EXPECT_EQ(text.find("refused") != std::string::npos, c.refusal.has_value()) << text;
  }
}

// The tool speaks English to agents whatever the user's locale, through each front end: a Persian
// locale would write the session's clock time in Persian digits.
TEST_F(ToolStatusTest, TheSessionsClockTimeIsEnglishInAForeignLocale) {
  Host host(environment_, stateFile());
  ASSERT_EQ(run({"keep_awake", "--duration", "2h"}).status, 0);
  // Changed only after the host and the session have started, so the foreign locale applies to the
  // status runs alone.
  environment_["LANG"] = "fa_IR.UTF-8";
  for (bool mcp : {false, true}) {
    SCOPED_TRACE(mcp ? "MCP" : "command line");
    Outcome status = perform(mcp, "awake_status", {}, "{}");
    ASSERT_TRUE(status.ok) << status.text;
    const size_t until = status.text.find("until ");
    ASSERT_NE(until, std::string::npos) << status.text;
    // Takes the word after "until ", which is 6 characters long. From "until 20:43 (" it cuts
    // "20:43". If no space follows, the length exceeds the text and substr takes the rest.
    const std::string time = status.text.substr(until + 6, status.text.find(' ', until + 6) - until - 6);
    // Persian digits are several bytes each in UTF-8, none of them an ASCII digit, so a single one
    // fails this check.
    EXPECT_TRUE(std::all_of(time.begin(), time.end(), [](char c) {
      return (c >= '0' && c <= '9') || c == ':';
    })) << status.text;
  }
}

// Checks every tool's outputSchema as a schema, then each reply's structuredContent against its
// tool's schema. Replies marked "invalid" are broken on purpose: the validator must reject them.
constexpr const char* kValidator = R"(import json, sys
from jsonschema import Draft202012Validator
data = json.load(open(sys.argv[1]))
problems = []
validators = {}
for tool in data['tools']:
    schema = tool.get('outputSchema')
    if schema is None or schema.get('type') != 'object':
        problems.append('%s: no object outputSchema' % tool['name'])
        continue
    try:
        Draft202012Validator.check_schema(schema)
    except Exception as error:
        problems.append('%s: not a schema: %s' % (tool['name'], error))
        continue
    validators[tool['name']] = Draft202012Validator(schema)
for reply in data['replies']:
    name, result = reply['tool'], reply['result']
    content = result.get('structuredContent')
    errors = [] if content is None else [e.message for e in validators[name].iter_errors(content)]
    if content is None:
        errors = ['no structuredContent']
    label = '%s (%s) %s' % (name, 'error' if result['isError'] else 'success', json.dumps(content))
    if reply.get('invalid'):
        if not errors:
            problems.append('accepted: ' + label)
    elif errors:
        problems.append(label + ': ' + '; '.join(errors))
print('\n'.join(problems))
)";

class ToolSchemaTest : public ToolAppFixture {};

TEST_F(ToolSchemaTest, EveryToolsReplyValidatesAgainstItsOutputSchema) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  // arguments is JSON text pasted unchanged into the request, so it must be a complete object on
  // one line.
  struct Call {
    std::string tool;
    std::string arguments;
  };
  // Each session replaces tools with its own list, while replies grows across the sessions.
  JSONValue::Array tools;
  JSONValue::Array replies;
  // One MCP session of the real program: its tool list and each call's result, in order.
  auto session = [&](const std::vector<Call>& calls) {
    // The requests are all written in advance, one per line. The tool list has id 0 and the calls
    // count from 1.
    std::string input = R"({"jsonrpc":"2.0","id":0,"method":"tools/list"})"
                        "\n";
    for (size_t i = 0; i < calls.size(); ++i) {
      input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) +
               R"(,"method":"tools/call","params":{"name":")" + calls[i].tool + R"(","arguments":)" +
               calls[i].arguments + "}}\n";
    }
    ToolRun done = test_support::runProgram(tool(), {"mcp"}, environment_, input);
    // An ASSERT in here leaves only the lambda. The test is marked as failed but carries on after
    // the call.
    ASSERT_EQ(done.status, 0) << done.err;
    std::vector<JSONValue> answers;
    // Cuts the output at each line feed, so "a\nb\n" gives two answers. Text after the last line
    // feed is not taken as an answer.
    for (size_t start = 0, end; (end = done.out.find('\n', start)) != std::string::npos; start = end + 1) {
      answers.push_back(JSONValue::parse(done.out.substr(start, end - start)));
    }
    // Guards the indexing below: answers are matched to calls by position, with the tool list at 0
    // and call i at i + 1.
    ASSERT_EQ(answers.size(), calls.size() + 1);
    tools = *(*answers[0]["result"])["tools"]->arrayValue();
    for (size_t i = 0; i < calls.size(); ++i) {
      replies.push_back(JSONValue::object({{"tool", calls[i].tool}, {"result", *answers[i + 1]["result"]}}));
    }
  };

  {
    // The host lives only in this block, so it is gone before the mailbox is tampered with below.
    Host host(environment_, stateFile());
    // The calls act on shared state, so their order matters. awake_status is asked during a
    // session, after it was stopped and after a schedule was requested, and the second stop and
    // the second cancel each follow one already sent.
    session({
        {"keep_awake", R"({"duration":"2h","then":"sleep","keep_display_on":true,"reason":"Nightly build"})"},
        {"awake_status", "{}"},
        {"keep_awake", R"({"duration":"0m"})"},
        {"keep_awake", R"({"then":"sleep"})"},
        {"stop_keep_awake", "{}"},
        {"stop_keep_awake", "{}"},
        {"awake_status", "{}"},
        {"schedule_power", R"({"action":"sleep","at":"2h"})"},
        {"awake_status", "{}"},
        {"schedule_power", "{}"},
        {"schedule_power", R"({"action":"shutdown","at":"0:00 today"})"},
        {"cancel_schedule", "{}"},
        {"cancel_schedule", "{}"},
        {"battery_status", "{}"},
    });
  }
  // An inbox that leads elsewhere and a state file others can write: every action that uses the
  // mailbox refuses it, and none starts an app that would write the state file anew.
  const fs::path mailbox = root_.path() / "mailbox";
  // The real inbox has to go first, since a link cannot be created where something already exists.
  fs::remove_all(mailbox / "inbox");
  fs::create_directory(root_.path() / "elsewhere");
  fs::create_directory_symlink(root_.path() / "elsewhere", mailbox / "inbox");
  // Replaces the permissions rather than adding to them, giving mode 0622. The file must already
  // exist, left by the first session, or this throws.
  fs::permissions(stateFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write |
                                   fs::perms::others_write);
  session({{"keep_awake", "{}"},
           {"stop_keep_awake", "{}"},
           {"awake_status", "{}"},
           {"schedule_power", R"({"action":"sleep","at":"2h"})"},
           {"cancel_schedule", "{}"}});
  // A battery that cannot be read, which no real machine offers on demand: the same server over it.
  test_support::FakePowerSources failing;
  failing.failure = [] { throw std::runtime_error("the battery is gone"); };
  // Built inside the test process, because a failing battery can be handed over only there. The
  // mailbox path and the zero wait are mere fillers, as battery_status does not use the mailbox.
  const MCPServer server("solvane", "1.0.0", std::nullopt,
                         ActionRegistry(VelkActions::all(VelkClient(Mailbox{"/nonexistent"}, 0ms), failing)));
  JSONValue battery = JSONValue::parse(*server.handle(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"battery_status","arguments":{}}})"));
  replies.push_back(JSONValue::object({{"tool", "battery_status"}, {"result", *battery["result"]}}));

  // Every tool answered at least once each way.
  std::map<std::string, std::set<bool>> seen;
  for (const JSONValue& reply : replies) {
    seen[*reply["tool"]->asString()].insert(*(*reply["result"])["isError"]->boolValue());
  }
  // A tool added to the program must be counted here, and needs calls above that make it both
  // succeed and fail.
  ASSERT_EQ(tools.size(), 6u);
  for (const JSONValue& listed : tools) {
    const std::string name = *listed["name"]->asString();
    // A listed tool that was never called gets an empty set here and so fails by name.
    EXPECT_EQ(seen[name], (std::set<bool>{false, true})) << name;
  }

  // Two broken on purpose: a status without a key it promises, and an error with more than its text.
  replies.push_back(JSONValue::object(
      {{"tool", "awake_status"},
       {"invalid", true},
       {"result",
        JSONValue::object(
            {{"isError", false}, {"structuredContent", JSONValue::object({{"orvent_active", true}})}})}}));
  // Both broken replies are added after the tally above, so they cannot count as a tool's success
  // or error there.
  replies.push_back(JSONValue::object(
      {{"tool", "keep_awake"},
       {"invalid", true},
       {"result",
        JSONValue::object({{"isError", true},
                           {"structuredContent", JSONValue::object({{"error", "x"}, {"message", "x"}})}})}}));

  const fs::path file = root_.path() / "replies.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(file)
      << JSONValue::object({{"tools", JSONValue(tools)}, {"replies", JSONValue(replies)}}).jsonLine();
  // With -c the path arrives as sys.argv[1]. Only PATH is passed on, so Python settings from the
  // test's environment have no effect.
  ToolRun checked = test_support::runProgram("/usr/bin/python3", {"-c", kValidator, file.string()},
                                             {{"PATH", "/usr/bin:/bin"}});
  // Schema problems do not change the exit status. A failure here means the script itself broke,
  // for example because jsonschema is not installed.
  EXPECT_EQ(checked.status, 0) << checked.err;
  // Printing an empty list of problems still writes one line feed, so exactly that means every
  // real reply passed and both broken ones were rejected.
  EXPECT_EQ(checked.out, "\n");
}

}  // namespace
}  // namespace solvane
