// The mailbox server, driven through the awake model that follows it: the claim and the
// single-instance rule, what wakes it (the command signal, the inbox's arrivals), a flood of commands,
// and the one-minute warning in the log where no screen shows it.
#include "app/mailbox_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/awake_model.h"
#include "app/tests/app_test_support.h"
#include "core/pallis_log.h"
#include "engine/clock_texts.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"
#include "platform/process_signal.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/session_manager_stand_in.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

TEST(MailboxServerTest, ASecondCopyQuitsAfterItsFirstTickAndLeavesTheMailboxToTheFirst) {
  ModelHarness harness;
  harness.otherCopy = true;
  const Mailbox shared = harness.mailbox();
  const AwakeState running{
      .session = AwakeSession("A", kNow, KeepAwakeRequest()), .appPID = 4242, .updated = kNow};
  shared.saveState(running);
  shared.send(VelkCommand{"11111111-1111-1111-1111-111111111111", "keep_awake", {}, kNow});
  auto model = harness.make();
  EXPECT_EQ(harness.quits, 0);
  settle();
  EXPECT_EQ(harness.quits, 1);
  // The running copy's state and its waiting command are untouched.
  EXPECT_EQ(shared.loadState(), running);
  EXPECT_EQ(shared.takeCommands(kNow).commands.size(), 1u);
  EXPECT_FALSE(shared.takeReply("11111111-1111-1111-1111-111111111111"));

  ModelHarness alone;
  auto single = alone.make();
  settle();
  EXPECT_EQ(alone.quits, 0);
}

TEST(MailboxServerTest, WithoutADesktopTheWarningIsALogLineAndTheActionStillWaitsItsMinute) {
  ModelHarness harness;
  harness.desktop = false;
  auto model = harness.make({.welcomed = false});
  int welcomes = 0;
  QObject::connect(model.get(), &AwakeModel::welcomeDue, [&] { ++welcomes; });
  settle();
  EXPECT_EQ(welcomes, 0);
  EXPECT_FALSE(harness.settings()->value("welcomed").toBool()) << "kept for the first start on a desktop";

  auto warnings = [&] {
    std::vector<std::string> lines;
    std::istringstream log(harness.log());
    for (std::string line; std::getline(log, line);) {
      if (line.find(" will ") != std::string::npos) lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
  };
  model->engine().schedule(PowerAction::sleep, kNow + 30s, kNow);
  model->tick();
  harness.clock = kNow + 5s;
  model->tick();
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"The computer will sleep at " + ClockTexts::shortTime(kNow + 30s) +
                                     " (in 30s). No screen shows this warning; solvane "
                                     "cancel_schedule cancels it."});
  EXPECT_EQ(model->announcedWarning(), std::nullopt);
  EXPECT_EQ(harness.beeps, 0);
  EXPECT_TRUE(harness.enginePerformed.empty()) << "performed before its time";
  harness.clock = kNow + 30s;
  model->tick();
  EXPECT_EQ(harness.enginePerformed, std::vector<PowerAction>{PowerAction::sleep});

  // A cancelled shutdown is announced the same way and then never performed.
  model->engine().schedule(PowerAction::shutdown, kNow + 75s, kNow + 30s);
  harness.clock = kNow + 40s;
  model->tick();
  ASSERT_EQ(warnings().size(), 2u);
  EXPECT_TRUE(warnings()[1].starts_with("The computer will shut down at ")) << warnings()[1];
  EXPECT_TRUE(warnings()[1].find("(in 35s)") != std::string::npos) << warnings()[1];
  model->engine().cancelSchedule();
  harness.clock = kNow + 80s;
  model->tick();
  EXPECT_EQ(harness.enginePerformed, std::vector<PowerAction>{PowerAction::sleep});
  EXPECT_EQ(model->announcedWarning(), std::nullopt);
}

// A session manager that refuses the shutdown: the user gets a notification, the log a line and the
// status the sentence; nothing says it was done.
TEST(MailboxServerTest, ARefusedShutdownIsANotificationALogLineAndTheStatus) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  test_support::ScopedEnvironment noDryRun("ORVENT_DRY_RUN", "");
  test_support::PrivateBus session;
  test_support::PrivateBus system;
  test_support::DBusMock logind(system, "logind", "org.freedesktop.login1");
  test_support::SessionManagerStandIn kde(
      session, test_support::sessionManagerInterface("KDE Plasma"),
      {.refuseWith = "org.freedesktop.DBus.Error.AccessDenied", .refusal = "Shutting down is not allowed"});
  ModelHarness harness;
  harness.engineExecutor = [&] {
    return std::make_unique<SystemPowerExecutor>(
        "/nonexistent/systemctl",
        platform::ShutdownBuses{.session = session.address(), .system = system.address()});
  };
  auto model = harness.make();
  model->engine().schedule(PowerAction::shutdown, kNow + 30s, kNow);
  harness.clock = kNow + 30s;
  model->tick();

  const std::string sentence = "The shutdown at " + ClockTexts::shortTime(kNow + 30s) +
                               " did not happen: KDE Plasma's session manager refused to shut down: Shutting "
                               "down is not allowed.";
  EXPECT_EQ(kde.calls().size(), 1u);
  ASSERT_EQ(harness.notices.size(), 1u);
  EXPECT_EQ(harness.notices[0].title, "The computer is still on");
  EXPECT_EQ(harness.notices[0].body, sentence);
  EXPECT_NE(harness.log().find(sentence), std::string::npos) << harness.log();
  const ActionResult status = VelkActions::status(harness.mailbox(), kNow + 31s, {});
  EXPECT_NE(status.text.find(sentence), std::string::npos) << status.text;
  EXPECT_EQ(status.text.find("Solvane shut the computer down"), std::string::npos) << status.text;
}

// `solvane run` on a plugged-in laptop: the tick that ends the command's session brings the plugged-in
// session back, and the command's after-action, asked for afterwards, still comes.
TEST(MailboxServerTest, TheTickThatEndsARunsSessionBringsThePluggedInSessionBack) {
  ModelHarness harness;
  harness.power = BatteryReading{.percent = 80, .onBattery = false};
  harness.settings()->setValue("keepAwakeWhilePluggedIn", true);
  auto model = harness.make();
  auto reason = [&] {
    const std::optional<AwakeSession>& session = model->engine().state().session;
    return session ? session->request.reason.value_or("") : std::string("(none)");
  };
  EXPECT_EQ(reason(), "Plugged in");

  const auto command = static_cast<double>(platform::ownProcessID());
  ASSERT_TRUE(model->engine()
                  .handle({"A", "keep_awake", {{"while_pid", command}, {"reason", "make"}}, kNow}, kNow)
                  .ok);
  model->tick();
  EXPECT_EQ(reason(), "make");

  harness.machine().processAlive = false;
  harness.clock = kNow + 1s;
  model->tick();
  EXPECT_EQ(reason(), "Plugged in");
  const VelkReply done = model->engine().handle(
      {"B", "command_done", {{"while_pid", command}, {"then", "sleep"}}, kNow + 1s}, kNow + 1s);
  EXPECT_TRUE(done.ok) << done.text;
  EXPECT_EQ(model->engine().upcoming(), (PowerSchedule{PowerAction::sleep, kNow + 61s}));
  model->tick();
  EXPECT_EQ(reason(), "Plugged in");
  EXPECT_EQ(model->engine().upcoming(), (PowerSchedule{PowerAction::sleep, kNow + 61s}));
}

TEST(MailboxServerTest, ACommandSignalTicksTheEngine) {
  test_support::PrivateBus bus;
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  ModelHarness harness;
  harness.watchCommands = true;
  auto model = harness.make();

  const std::string id = "22222222-2222-2222-2222-222222222222";
  harness.mailbox().send(VelkCommand{id, "keep_awake", {}, kNow});
  {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
    auto object = platform::busObject(*connection, "/com/fennick/solvane");
    object->emitSignal("command").onInterface("com.fennick.solvane");
  }
  EXPECT_TRUE(test_support::waitUntil([&] {
    QCoreApplication::processEvents();
    return model->isAwake();
  }));
  std::optional<VelkReply> reply = harness.mailbox().takeReply(id);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
}

// No bus, and a timer that never fires within the test: only the files' arrival can wake the model,
// also after the inbox was removed and made anew.
TEST(MailboxServerTest, CommandsDroppedIntoTheInboxWakeTheModelWithoutASignal) {
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  ModelHarness harness;
  harness.watchCommands = true;
  harness.tickInterval = std::chrono::hours(1);
  auto model = harness.make();
  ASSERT_TRUE(std::filesystem::is_directory(harness.mailbox().inbox())) << "made for the watch";

  auto answered = [&](const std::string& id) {
    std::optional<VelkReply> reply;
    EXPECT_TRUE(test_support::waitUntil([&] {
      QCoreApplication::processEvents();
      reply = harness.mailbox().takeReply(id);
      return reply.has_value();
    }));
    return reply;
  };
  const std::string first = "33333333-3333-3333-3333-333333333333";
  harness.mailbox().send(VelkCommand{first, "keep_awake", {}, kNow});
  std::optional<VelkReply> reply = answered(first);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_TRUE(model->isAwake());

  // Removed: the next tick (here by hand, as the timer or a signal would) makes and watches it again.
  std::filesystem::remove_all(harness.mailbox().inbox());
  QCoreApplication::processEvents();
  model->tick();
  const std::string second = "44444444-4444-4444-4444-444444444444";
  harness.mailbox().send(VelkCommand{second, "stop_keep_awake", {}, kNow});
  reply = answered(second);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_FALSE(model->isAwake());
}

// The timer's tick leaves a watched inbox unlisted: arrivals wake the server themselves. An inbox
// replaced under the watch, with a command already in it, is listed by the tick that watches it again.
TEST(MailboxServerTest, AnInboxReplacedUnderTheWatchIsListedByTheTickThatWatchesItAgain) {
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  ModelHarness harness;
  harness.watchCommands = true;
  harness.tickInterval = 50ms;
  auto model = harness.make();
  settle();

  const fs::path inbox = harness.mailbox().inbox();
  const Mailbox elsewhere{inbox.parent_path() / "elsewhere"};
  elsewhere.makeFolders();
  const std::string id = "55555555-5555-5555-5555-555555555555";
  elsewhere.send(VelkCommand{id, "keep_awake", {}, kNow});
  fs::rename(inbox, inbox.parent_path() / "inbox-old");
  fs::rename(elsewhere.inbox(), inbox);

  std::optional<VelkReply> reply;
  EXPECT_TRUE(test_support::waitUntil([&] {
    QCoreApplication::processEvents();
    reply = harness.mailbox().takeReply(id);
    return reply.has_value();
  }));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_TRUE(model->isAwake());
}

TEST(MailboxServerTest, AFloodOfCommandsIsWorkedOffWhileTheEventLoopRuns) {
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  ModelHarness harness;
  harness.watchCommands = true;
  constexpr size_t kFlood = 3 * Mailbox::commandBatch;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kFlood; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i);
    ids.push_back(id);
    harness.mailbox().send(VelkCommand{id, "ping", {}, kNow});
  }
  auto answered = [&] {
    size_t count = 0;
    for (const std::string& id : ids)
      count += std::filesystem::exists(harness.mailbox().outbox() / (id + ".json"));
    return count;
  };
  auto model = harness.make();
  // The first tick answers one batch and hands the rest to the following ticks, between which the
  // event loop runs: the app answers its menu and the signal of a newer command meanwhile.
  EXPECT_EQ(answered(), Mailbox::commandBatch);
  // A few turns of the loop, far less than the 5-second timer would need.
  for (int turn = 0; turn < 20 && (answered() < kFlood || model->engine().commandsWaiting()); ++turn)
    QCoreApplication::processEvents();
  EXPECT_EQ(answered(), kFlood);
  EXPECT_FALSE(model->engine().commandsWaiting());
}

TEST(MailboxServerTest, TheCopyThatClaimsTheMailboxServesItAndClearsLeftovers) {
  test_support::ScratchFolder root;
  test_support::ScopedEnvironment home("HOME", root.path().string());
  test_support::ScopedEnvironment logs("XDG_STATE_HOME", (root.path() / "state").string());
  const Mailbox mailbox{root.path() / "mailbox"};
  const std::string logFile = PallisLog::fileURL(VelkInfo::appID);
  auto logLines = [&] {
    std::ifstream in(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };

  // Left by writers killed mid-write: a tool in the inbox, the configuration writer beside a
  // client's configuration file. The process id is far above any the kernel hands out.
  const fs::path staleCommand = mailbox.inbox() / ".A.json.2147483600-0-1.tmp";
  const fs::path staleConfig = root.path() / ".cursor" / ".mcp.json.2147483600-3-7.tmp";
  for (const fs::path& file : {staleCommand, staleConfig}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{";
  }
  {
    MailboxServer::Claim first = MailboxServer::claim(mailbox);
    EXPECT_TRUE(first.lock);
    EXPECT_FALSE(first.otherCopyRunning);
    EXPECT_FALSE(fs::exists(staleCommand));
    EXPECT_FALSE(fs::exists(staleConfig));

    MailboxServer::Claim second = MailboxServer::claim(mailbox);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.otherCopyRunning);
  }
  EXPECT_TRUE(logLines().empty());

  // A mailbox that is not ours alone: refused with one log line, and no copy counts as running.
  fs::create_directories(root.path() / "elsewhere");
  fs::remove_all(mailbox.inbox());
  fs::create_directory_symlink(root.path() / "elsewhere", mailbox.inbox());
  MailboxServer::Claim refused = MailboxServer::claim(mailbox);
  EXPECT_FALSE(refused.lock);
  EXPECT_FALSE(refused.otherCopyRunning);
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      lines[0].ends_with(" Solvane will not use " + mailbox.inbox().string() + ": it is a symbolic link."))
      << lines[0];
}

// A desktop app that finds the claim taken asks the copy holding it to hand over; here a stand-in holds
// the lock and answers the way the case says.
TEST(MailboxServerTest, ADesktopAppTakesTheClaimOnlyFromACopyThatHandsOverAndQuits) {
  struct Case {
    const char* label;
    std::optional<bool> answer;  // none: no answer
    bool quits;
    bool claimed;
    std::optional<std::string> notHandedOver;
  };
  const Case cases[] = {
      {.label = "a desktop copy refuses", .answer = false, .quits = false, .claimed = false},
      {.label = "a copy without a desktop hands over", .answer = true, .quits = true, .claimed = true},
      {.label = "a copy agrees but does not quit",
       .answer = true,
       .quits = false,
       .claimed = false,
       .notHandedOver = "Solvane (process 4242) agreed to hand over to this desktop app but has not quit; "
                        "this copy quits."},
      {.label = "a copy that does not answer",
       .answer = std::nullopt,
       .quits = false,
       .claimed = false,
       .notHandedOver = "Solvane is already running (process 4242) and did not answer the request to hand "
                        "over to this desktop app within 5 seconds; it is left running and this copy quits."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::ScratchFolder root;
    test_support::ScopedEnvironment logs("XDG_STATE_HOME", (root.path() / "state").string());
    const Mailbox mailbox{root.path() / "mailbox"};
    mailbox.saveState(AwakeState{.appPID = 4242});
    std::optional<platform::FileLock> held = mailbox.claimForApp();
    ASSERT_TRUE(held);
    std::vector<VelkCommand> asked;
    std::atomic<bool> done = false;
    std::thread other([&] {
      while (!done && c.answer) {
        std::vector<VelkCommand> commands = mailbox.takeCommands(currentDate()).commands;
        if (commands.empty()) {
          std::this_thread::sleep_for(10ms);
          continue;
        }
        asked = commands;
        mailbox.reply({commands[0].id, *c.answer, *c.answer ? "Handing over." : "No."});
        if (c.quits) {
          std::this_thread::sleep_for(100ms);
          held.reset();
        }
        break;
      }
    });
    MailboxServer::Claim claim = MailboxServer::claimForDesktop(mailbox, 500ms);
    done = true;
    other.join();
    EXPECT_EQ(claim.lock.has_value(), c.claimed);
    EXPECT_EQ(claim.handedOver, c.claimed);
    EXPECT_EQ(claim.otherCopyRunning, !c.claimed);
    EXPECT_EQ(claim.notHandedOver, c.notHandedOver);
    if (c.answer) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].name, "handover");
      EXPECT_EQ(asked[0].arguments,
                (JSONValue::Object{{"desktop", true}, {"pid", platform::ownProcessID()}}));
    } else {
      // No request is left for the copy to find when it wakes up.
      EXPECT_TRUE(mailbox.takeCommands(currentDate()).commands.empty());
    }
  }
}

}  // namespace
}  // namespace solvane
