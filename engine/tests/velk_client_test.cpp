// The mailbox client against an engine that ticks in a second thread, against a mailbox nobody
// answers, and against an app it has to start first (the test host, from a test bundle or through an
// installed desktop entry). Every test runs on its own ORVENT_HOME and keeps off the machine's buses.
#include "engine/velk_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "core/action_error.h"
#include "engine/awake_engine.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "platform/process_signal.h"
#include "platform/testing/fake_app_control.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeAppControl;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;
using ::testing::ElementsAre;

// The app's engine on a quiet machine, ticking on its own thread the way the app's timer would (every
// period, the first tick one period after the start). Like the app, it holds the mailbox's claim.
class EngineLoop {
 public:
  // The claim is taken before the engine and its thread exist, so from the first tick on a client
  // finds an app serving this mailbox.
  EngineLoop(const Mailbox& mailbox, platform::PowerHolds& holds, std::chrono::milliseconds period = 20ms)
      : claim_(mailbox.claimForApp()),
        engine_(mailbox, machine_.observations(), std::make_unique<test_support::RecordingPowerExecutor>(),
                holds),
        thread_([this, period] {
          while (!stop_) {
            std::this_thread::sleep_for(period);
            engine_.tick(currentDate());
          }
        }) {}
  // The thread uses engine_ and stop_, so it must have ended before they are destroyed. The join
  // waits for the sleep in progress, which can take a whole period.
  ~EngineLoop() {
    stop_ = true;
    thread_.join();
  }

 private:
  // The order of these members matters. engine_ is built from machine_'s observations, and thread_
  // starts running as soon as it is constructed, so it has to come last, after the engine it ticks
  // and the flag it reads.
  std::optional<platform::FileLock> claim_;
  test_support::FakeObservations machine_;
  AwakeEngine engine_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// "(no error)" stands for a command that was answered, so an unexpected success shows up as a
// readable mismatch.
std::string failureOf(const VelkClient& client, const std::string& name, const JSONValue::Object& arguments) {
  try {
    client.send(name, arguments);
  } catch (const ActionError& error) {
    return error.message();
  }
  return "(no error)";
}

constexpr const char* kTimeOut =
    "Solvane app did not respond. Open Solvane from the application menu and try again.";

// Besides home and bus, the folders searched for desktop entries are replaced, so a Solvane
// installed on the machine cannot be found and started. A test that wants an entry writes it under
// "data" in the scratch folder.
class VelkClientTest : public ::testing::Test {
 protected:
  VelkClientTest()
      : home_("ORVENT_HOME", (folder_.path() / "home").string()),
        sessionBus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string()),
        dataHome_("XDG_DATA_HOME", (folder_.path() / "data").string()),
        dataDirs_("XDG_DATA_DIRS", (folder_.path() / "no-data").string()),
        stateHome_("XDG_STATE_HOME", (folder_.path() / "state").string()) {}

  Mailbox mailbox() const { return Mailbox{Mailbox::defaultBase()}; }

  // Takes the mailbox's claim as the app would, so the client counts the app as alive.
  void claimAppAlive() {
    claim_ = mailbox().claimForApp();
    // An ASSERT leaves only this helper and not the test that called it. The failure is still
    // recorded.
    ASSERT_TRUE(claim_);
  }

  // Uses the forms that report through an error code. If the inbox does not exist yet, the
  // iterator starts at its end and the list is empty, and a failure while stepping does not throw
  // into the thread that also calls this.
  std::vector<fs::path> inboxFiles() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (fs::directory_iterator it(mailbox().inbox(), ignored), end; it != end; it.increment(ignored)) {
      files.push_back(it->path());
    }
    return files;
  }

  ScratchFolder folder_;
  ScopedEnvironment home_;
  ScopedEnvironment sessionBus_;
  ScopedEnvironment dataHome_;
  ScopedEnvironment dataDirs_;
  ScopedEnvironment stateHome_;
  test_support::FakePowerHolds holds_{test_support::FakePowerHolds::kEveryKind};
  std::optional<platform::FileLock> claim_;
};

TEST_F(VelkClientTest, RepliesOfARunningEngineComeBack) {
  EngineLoop app(mailbox(), holds_);
  VelkClient client(mailbox(), 10s);
  EXPECT_EQ(client.send("ping", {}).text, "pong");
  const ActionResult started = client.send("keep_awake", {{"keep_display_on", true}});
  EXPECT_EQ(started.text, "Keeping the computer and display awake indefinitely.");
  // An engine reply carries text alone. Structured data comes only with answers that are put
  // together locally, such as awake_status.
  EXPECT_FALSE(started.data.has_value());
  EXPECT_EQ(client.send("stop_keep_awake", {}).text, "Stopped keeping the computer awake.");
}

// No bus carries a signal here, and the poll is set beyond the time-out: only the reply file's arrival
// can end the wait with an answer. The engine ticks late enough that the client's first look, right
// after sending, finds nothing.
TEST_F(VelkClientTest, AReplyIsSeenAsItArrivesWithoutASignal) {
  EngineLoop app(mailbox(), holds_, 300ms);
  VelkClient client(mailbox(), 60s);
  client.pollInterval = 1h;
  EXPECT_EQ(client.send("ping", {}).text, "pong");
  // A second command through the same client shows that waiting for a file works more than once,
  // and that a failed reply ends the wait just as a good one does.
  EXPECT_EQ(failureOf(client, "wake_up", {}), "Unknown command wake_up.");
}

TEST_F(VelkClientTest, AFailedReplyBecomesTheEnginesMessage) {
  EngineLoop app(mailbox(), holds_);
  VelkClient client(mailbox(), 10s);
  // send() passes on the arguments as they are. The check that VelkActions makes before sending is
  // not involved here, so the bad duration really reaches the engine, and the message comes back
  // in its reply.
  EXPECT_EQ(failureOf(client, "keep_awake", {{"duration", "0m"}}),
            "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m.");
  EXPECT_EQ(failureOf(client, "wake_up", {}), "Unknown command wake_up.");
}

TEST_F(VelkClientTest, ASilentMailboxEndsInTheTimeOutMessage) {
  claimAppAlive();
  // Zero is a case of its own: the command must still be written before the client gives up. The
  // two passes together give the two files counted below.
  for (std::chrono::milliseconds timeout : {0ms, 400ms}) {
    SCOPED_TRACE(timeout.count());
    VelkClient client(mailbox(), timeout);
    EXPECT_EQ(failureOf(client, "ping", {}), kTimeOut);
  }
  // Both commands wait in the inbox for the app's next tick.
  EXPECT_EQ(inboxFiles().size(), 2u);
}

TEST_F(VelkClientTest, ABrokenReplyIsLeftInPlace) {
  claimAppAlive();
  // An "app" that answers every command with a reply file that does not decode.
  std::atomic<bool> stop{false};
  std::thread app([&] {
    while (!stop) {
      for (const fs::path& command : inboxFiles()) {
        if (command.extension() != ".json") continue;  // a write still in progress
        std::error_code ignored;
        fs::create_directories(mailbox().outbox(), ignored);
        // JSON cut off after its first key, under the command's own file name, which makes it the
        // reply to that command.
        std::ofstream(mailbox().outbox() / command.filename()) << "{\"id\": ";
        // Removing the command keeps the loop from answering it again on its next round.
        fs::remove(command, ignored);
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  VelkClient client(mailbox(), 600ms);
  // A reply that cannot be read does not end the wait, so the result is the time-out and not a
  // decoding error.
  EXPECT_EQ(failureOf(client, "ping", {}), kTimeOut);
  // The thread is stopped before the outbox is examined, so nothing is added while it is being
  // listed.
  stop = true;
  app.join();
  std::vector<fs::path> replies;
  for (const auto& entry : fs::directory_iterator(mailbox().outbox())) replies.push_back(entry.path());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].extension(), ".json");
}

TEST_F(VelkClientTest, WithoutAnAppOrAWayToStartOneTheCommandStays) {
  VelkClient client(mailbox(), 1s);
  client.toolPath = (folder_.path() / "solvane").string();
  // An empty file that lies in no app bundle. As the fixture's folders hold no desktop entry
  // either, both ways of finding an app fail.
  std::ofstream(*client.toolPath) << "";
  EXPECT_EQ(failureOf(client, "ping", {}), "Could not open the Solvane app. Is it installed?");
  EXPECT_EQ(inboxFiles().size(), 1u);
}

TEST_F(VelkClientTest, TheAppIsStartedOnlyWhenNoneServesAndWokenOnceItRuns) {
  // The defaults describe the smooth course, in which starting succeeds and waking does nothing. A
  // row only names what differs.
  struct Row {
    std::string label;
    bool serving = false;
    std::function<bool()> starting = [] { return true; };
    std::function<void()> waking = [] {};
    std::string failure;
    size_t starts = 0;
    size_t wakes = 0;
  };
  // Waking follows whenever an app serves or has been started, and is left out when starting
  // fails. Where the system names a cause, as with EACCES, the message repeats it in plain words.
  // The text of the bus library's exception is replaced by a general phrase and never shown.
  const Row rows[] = {
      {.label = "an app serves the mailbox", .serving = true, .failure = kTimeOut, .wakes = 1},
      {.label = "no app, and one starts", .failure = kTimeOut, .starts = 1, .wakes = 1},
      {.label = "no app, and nothing to start",
       .starting = [] { return false; },
       .failure = "Could not open the Solvane app. Is it installed?",
       .starts = 1},
      {.label = "no app, and starting fails in the system",
       .starting = []() -> bool { throw std::system_error(EACCES, std::generic_category(), "posix_spawn"); },
       .failure = "Could not open the Solvane app: permission denied.",
       .starts = 1},
      {.label = "the wake-up fails in the bus library",
       .serving = true,
       .waking =
           [] { throw std::runtime_error("[org.freedesktop.DBus.Error.NoReply] Did not receive a reply"); },
       .failure = "Solvane could not wake the app: an unexpected error occurred.",
       .wakes = 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Empties the mailbox between rows, so that the single command counted below is the one sent
    // in this row.
    fs::remove_all(mailbox().base);
    FakeAppControl app;
    app.serving = row.serving;
    app.starting = row.starting;
    app.waking = row.waking;
    VelkClient client(mailbox(), 0ms, app);
    // The path need not exist, because the fake only records it. What is checked is that the
    // client hands it on unchanged.
    client.toolPath = "/opt/Solvane.app/Contents/MacOS/solvane";

    EXPECT_EQ(failureOf(client, "ping", {}), row.failure);
    // The command waits in the inbox either way, for an app that comes up later.
    EXPECT_EQ(inboxFiles().size(), 1u);
    // The question whether an app serves the mailbox is put exactly once per command, whatever the
    // answer, and it concerns the mailbox's lock file.
    EXPECT_THAT(app.asked, ElementsAre(mailbox().lockURL()));
    ASSERT_EQ(app.starts.size(), row.starts);
    for (const platform::AppStart& start : app.starts) {
      EXPECT_EQ(start.toolPath, client.toolPath);
      EXPECT_EQ(start.program, "Solvane");
      EXPECT_EQ(start.desktopID, "com.fennick.solvane");
    }
    ASSERT_EQ(app.wakes.size(), row.wakes);
    for (const platform::WakeSignal& wake : app.wakes) {
      EXPECT_EQ(wake.objectPath, "/com/fennick/solvane");
      EXPECT_EQ(wake.interface, "com.fennick.solvane");
      EXPECT_EQ(wake.member, "command");
    }
  }
}

TEST_F(VelkClientTest, ACommandThatCannotBeWrittenIsToldInOurWords) {
  struct Row {
    std::string label;
    std::function<void(const Mailbox&)> breakInbox;
    std::string failure;
  };
  // Worked out beforehand because the messages quote the full path, which differs from run to run.
  const std::string inbox = mailbox().inbox().string();
  const Row rows[] = {
      {.label = "a file where the inbox belongs",
       .breakInbox = [](const Mailbox& m) { std::ofstream(m.inbox()) << "not a folder"; },
       .failure =
           "Solvane could not write the command into " + inbox + ": a file stands where a folder belongs."},
      {.label = "an inbox that is a link",
       .breakInbox =
           [this](const Mailbox& m) {
             // The link leads to a real folder that could be written to, so the refusal is due to
             // the link itself and not to a missing target.
             fs::create_directories(folder_.path() / "elsewhere");
             fs::create_directory_symlink(folder_.path() / "elsewhere", m.inbox());
           },
       .failure = "Solvane will not use " + inbox + ": it is a symbolic link."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove_all(mailbox().base);
    fs::remove_all(folder_.path() / "elsewhere");
    // The base has to exist first: each row puts its obstacle directly into it, and opening a file
    // for writing creates no folders.
    fs::create_directories(mailbox().base);
    row.breakInbox(mailbox());
    FakeAppControl app;
    // An app that serves is simulated, so if the client went on after the failed write, its
    // question and its wake-up would be recorded.
    app.serving = true;
    VelkClient client(mailbox(), 0ms, app);
    EXPECT_EQ(failureOf(client, "ping", {}), row.failure);
    // Without a command there is nothing to start or wake the app for.
    EXPECT_TRUE(app.asked.empty());
    EXPECT_TRUE(app.wakes.empty());
  }
}

// The test host started by the client, stopped again when the test ends.
class LaunchedHost {
 public:
  explicit LaunchedHost(Mailbox mailbox) : mailbox_(std::move(mailbox)) {}
  ~LaunchedHost() {
    // The host is started by the client, so its pid is not known here. It is learned from the
    // state file that the running app saves.
    std::optional<AwakeState> state = mailbox_.loadState();
    // Without a saved pid there is nothing to stop. The comparison with the test's own pid keeps
    // the signal below from ending the test run itself.
    if (!state || !state->appPID || *state->appPID == platform::ownProcessID()) return;
    const pid_t pid = *state->appPID;
    ::kill(pid, SIGTERM);
    // Signal 0 delivers nothing and only tells whether the process exists. Waiting for it to go
    // lets the next case begin without a living app, for 5 seconds at most.
    test_support::waitUntil([pid] { return ::kill(pid, 0) != 0; }, 5s);
  }

 private:
  Mailbox mailbox_;
};

TEST_F(VelkClientTest, StartsTheAppWhenNoneIsAlive) {
  // A stale state file: its process is gone.
  AwakeState stale;
  // A saved pid is no proof of a running app. This one is above the highest id that Linux gives
  // out, so the client has to start an app despite the state file.
  stale.appPID = 0x7FFFFFF0;
  mailbox().saveState(stale);

  struct Case {
    std::string label;
    bool inBundle;
  };
  for (const Case& c : {Case{.label = "bundle beside the tool, reached through a link", .inBundle = true},
                        Case{.label = "installed desktop entry", .inBundle = false}}) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder_.path() / "case");
    const fs::path root = folder_.path() / "case";
    VelkClient client(mailbox(), 20s);
    if (c.inBundle) {
      const fs::path macOS = root / "HostBundle.app" / "Contents" / "MacOS";
      fs::create_directories(macOS);
      // The empty file "solvane" below stands for the tool and this link for the app beside it,
      // two names that differ only in case. The tool is reached through a link in "bin", where no
      // app lies next to it, so the link must be followed before the bundle can be found.
      fs::create_symlink(SOLVANE_TEST_HOST, macOS / "Solvane");
      std::ofstream(macOS / "solvane") << "";
      fs::create_directories(root / "bin");
      fs::create_symlink(macOS / "solvane", root / "bin" / "solvane");
      client.toolPath = (root / "bin" / "solvane").string();
    } else {
      fs::create_directories(root / "bin");
      // The test's own pid in the name keeps this program apart from hosts started by other test
      // runs at the same time.
      const fs::path program = root / "bin" / ("desktop-host-" + std::to_string(platform::ownProcessID()));
      fs::create_symlink(SOLVANE_TEST_HOST, program);
      const fs::path applications = folder_.path() / "data" / "applications";
      fs::create_directories(applications);
      // Lies in the folder that the fixture set as XDG_DATA_HOME. The path in Exec is quoted, so a
      // space in the scratch folder's name would not split it.
      std::ofstream(applications / "com.fennick.solvane.desktop")
          << "[Desktop Entry]\nType=Application\nName=Solvane\nExec=\"" << program.string() << "\" %U\n";
      std::ofstream(root / "solvane") << "";
      client.toolPath = (root / "solvane").string();
    }
    // Declared before the command is sent, so the host is stopped even if an assertion below
    // leaves the test early. It goes at the end of each pass; otherwise the second case would be
    // answered by the app of the first.
    LaunchedHost host(mailbox());
    EXPECT_EQ(client.send("ping", {}).text, "pong");
    std::optional<AwakeState> state = mailbox().loadState();
    ASSERT_TRUE(state && state->appPID);
    // The saved pid must be neither the test's own nor the stale one, which shows that a new
    // process answered and replaced the old state.
    EXPECT_NE(*state->appPID, platform::ownProcessID());
    EXPECT_NE(*state->appPID, stale.appPID);
  }
}

}  // namespace
}  // namespace solvane
