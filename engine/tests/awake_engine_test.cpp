/*
 * Drives a real AwakeEngine through direct calls, clock ticks and command files, with fakes for
 * the machine's observations, the power holds and, except in one test, the executor. Engine time
 * is an argument of the calls, so hours pass without waiting. The usual path is to build an engine
 * on a scratch mailbox, start or schedule something, tick at a later moment, and compare the
 * engine's state, the state file and what the callbacks recorded. Construction reads the state
 * file and writes it again, so a stored state must be in place before the engine is made, and a
 * mailbox is broken or filled only afterwards.
 */
#include "engine/awake_engine.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "core/action_error.h"
#include "core/pallis_text.h"
#include "engine/clock_texts.h"
#include "engine/mailbox_coder.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_actions.h"
#include "platform/process_signal.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/session_manager_stand_in.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::FakeObservations;
using test_support::FakePowerHolds;
using test_support::RecordingPowerExecutor;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// 2025-06-18 21:00:00 in UTC, the same instant as the "sent" text in the hand-written command
// further down.
const Date kT = dateFromSeconds(1750280400);  // the scenarios' "21:00:00"

// Offsets count from kT and may be negative: at(-60) is 20:59:00 and at(61) is 21:01:01.
Date at(int secs) { return kT + seconds(secs); }

// The battery rule is switched off, so the fake machine's battery reading cannot end a session
// that is meant to end by its time or by an explicit stop.
KeepAwakeRequest requestUntil(Date until, PowerAction then) {
  KeepAwakeRequest request;
  request.until = until;
  request.then = then;
  request.minBattery = std::nullopt;
  return request;
}

// Holds the fakes and everything the engine's callbacks record. The engines are locals of the test
// bodies and point into these members, which outlive them. The order of the fields matters:
// logHome_ is built from the path of folder_, so folder_ must stay above it.
class AwakeEngineTest : public ::testing::Test {
 protected:
  AwakeEngineTest() : logHome_("XDG_STATE_HOME", folder_.path().string()) {}

  // Builds a new value on each call, but with the same paths, so a test reads and writes the very
  // files its engine uses.
  Mailbox mailbox() const { return Mailbox{folder_.path() / "mailbox"}; }

  // The failing variant still records the action in performed_ before it reports failure, so a
  // test can count attempts as well as successes.
  std::unique_ptr<AwakeEngine> makeEngine(bool failingExecutor = false, bool restoreSession = false) {
    return makeEngine(std::make_unique<RecordingPowerExecutor>(performed_, failingExecutor), restoreSession);
  }
  std::unique_ptr<AwakeEngine> makeEngine(std::unique_ptr<PowerExecutor> executor,
                                          bool restoreSession = false) {
    // The services are lambdas over the fixture, not copies of its values: clock_ and newID_ are
    // looked up at each call, so a test can replace them.
    auto engine = std::make_unique<AwakeEngine>(
        mailbox(), machine_.observations(), std::move(executor), holds_,
        EngineServices{.clock = [this] { return clock_; },
                       .newID = [this] { return newID_(); },
                       .log = [this](const std::string& line) { logged_.push_back(line); },
                       .restoreSession = restoreSession});
    // The callbacks are attached after construction, so the state file written there counts
    // neither as a change nor as a warning. onHandOver stays unset, which makes the engine refuse
    // handovers until a test sets it.
    engine->onChange = [this] { ++changes_; };
    engine->onWarning = [this](PowerAction action, Date when) { warnings_.push_back({action, when}); };
    engine->onPowerFailed = [this](const std::string& sentence) { told_.push_back(sentence); };
    return engine;
  }

  ScratchFolder folder_;
  ScopedEnvironment logHome_;
  FakeObservations machine_;
  FakePowerHolds holds_;
  std::vector<PowerAction> performed_;
  // Each warning is kept as the action and the time it is due, not the time the warning was given.
  std::vector<PowerSchedule> warnings_;
  // Counts the calls of onChange; tests compare it before and after a step, since earlier steps
  // have raised it too.
  int changes_ = 0;
  Date clock_ = kT;
  std::function<std::string()> newID_ = platform::newUUIDString;
  std::vector<std::string> logged_;
  // What onPowerFailed was given.
  std::vector<std::string> told_;
};

TEST_F(AwakeEngineTest, CreationRestoresOnlyAScheduleStillAhead) {
  // The time must lie strictly ahead of the clock: a schedule due exactly at creation (offset 0)
  // is dropped like one that is 30 seconds overdue, and one second ahead is enough to keep it.
  struct Case {
    int scheduleOffset;  // from the clock at creation
    bool restored;
  };
  for (const Case& c :
       {Case{.scheduleOffset = -30, .restored = false}, Case{.scheduleOffset = 0, .restored = false},
        Case{.scheduleOffset = 1, .restored = true}}) {
    SCOPED_TRACE(c.scheduleOffset);
    AwakeState stored;
    // A session and an ending left by an earlier app. Without restoreSession neither may come
    // back, whatever happens to the schedule.
    stored.session = AwakeSession("OLD", at(-600), KeepAwakeRequest());
    stored.lastEnded = "8:00 PM: time is up";
    // A process ID other than the test's own, so the later comparison shows that the engine put
    // its own in place.
    stored.appPID = 1;
    stored.schedule = PowerSchedule{PowerAction::sleep, at(c.scheduleOffset)};
    mailbox().saveState(stored);

    auto engine = makeEngine();
    EXPECT_FALSE(engine->isAwake());
    EXPECT_EQ(engine->state().lastEnded, std::nullopt);
    EXPECT_EQ(engine->state().appPID, platform::ownProcessID());
    EXPECT_EQ(engine->state().schedule.has_value(), c.restored);

    // The file is read back as well, because other readers of the mailbox would otherwise still
    // see the old session and the old process.
    std::optional<AwakeState> written = mailbox().loadState();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->session, std::nullopt);
    EXPECT_EQ(written->lastEnded, std::nullopt);
    EXPECT_EQ(written->appPID, platform::ownProcessID());
    EXPECT_EQ(written->schedule, engine->state().schedule);
  }
}

// The app that takes over from one that handed it the mailbox: everything of the state comes back,
// and the session's holds are taken again.
TEST_F(AwakeEngineTest, AfterAHandoverTheSessionAndItsHoldsComeBack) {
  AwakeState stored;
  KeepAwakeRequest request = requestUntil(at(6600), PowerAction::sleep);
  request.keepDisplayOn = true;
  request.reason = "Render";
  stored.session = AwakeSession("1B4E28BA-2FA1-11D2-883F-0016D3CCA427", at(-600), request);
  // Something the session learned while it ran, not part of its request. Comparing whole sessions
  // below shows that it survives the handover too.
  stored.session->sawDownloadActivity = true;
  stored.lastEnded = "8:00 PM: time is up";
  stored.appPID = 1;
  stored.schedule = PowerSchedule{PowerAction::shutdown, at(7200)};
  mailbox().saveState(stored);

  // The arguments are failingExecutor and restoreSession, in that order: a working executor, and
  // the session taken over.
  auto engine = makeEngine(false, true);
  EXPECT_EQ(engine->state().session, stored.session);
  EXPECT_EQ(engine->state().lastEnded, stored.lastEnded);
  EXPECT_EQ(engine->state().schedule, stored.schedule);
  EXPECT_EQ(engine->state().appPID, platform::ownProcessID());
  // keepDisplayOn adds a display hold to the system hold, hence two.
  EXPECT_EQ(holds_.active(), 2);
  // The names are built from the original start at -600 and not from the moment of the takeover.
  EXPECT_THAT(holds_.taken(),
              ::testing::UnorderedElementsAre("display " + AwakeEngine::assertionName(request, at(-600)),
                                              "system " + AwakeEngine::assertionName(request, at(-600))));
  std::optional<AwakeState> written = mailbox().loadState();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->session, stored.session);
  EXPECT_EQ(written->appPID, platform::ownProcessID());

  // It runs as any session does: its time ends it, and its after-action follows.
  engine->tick(at(6600));
  EXPECT_FALSE(engine->isAwake());
  EXPECT_EQ(holds_.active(), 0);
  // The after-action is due 60 seconds after the end: 6600 + 60 = 6660. It comes ahead of the
  // restored shutdown at 7200, which stays in the state.
  EXPECT_EQ(engine->upcoming(), (PowerSchedule{PowerAction::sleep, at(6660)}));
}

TEST_F(AwakeEngineTest, AHandoverIsRefusedByADesktopAppToAnyoneAndByAnyAppToAnythingButAFreshDesktopAsk) {
  struct Case {
    const char* label;
    // Whether the serving app offers a handover at all, which the engine tells from onHandOver
    // being set.
    bool handsOver;
    JSONValue::Object arguments;
    // Four seconds is already too late, while the next test has a request of three seconds
    // accepted.
    int sentSecondsAgo;
    std::string refusal;
  };
  const Case cases[] = {
      {.label = "an app with a desktop",
       .handsOver = false,
       .arguments = {{"desktop", true}, {"pid", 4242}},
       .sentSecondsAgo = 0,
       .refusal = "Solvane keeps serving this mailbox: it runs with a desktop."},
      {.label = "an asker without a desktop",
       .handsOver = true,
       .arguments = {{"pid", 4242}},
       .sentSecondsAgo = 0,
       .refusal = "Solvane hands this mailbox over only to an app that runs with a desktop."},
      {.label = "an asker that gave up",
       .handsOver = true,
       .arguments = {{"desktop", true}, {"pid", 4242}},
       .sentSecondsAgo = 4,
       .refusal = "Solvane did not hand over: the request came too late."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto engine = makeEngine();
    int handOvers = 0;
    if (c.handsOver) engine->onHandOver = [&] { ++handOvers; };
    // A running session is needed to show that a refused handover leaves it alone.
    engine->start(KeepAwakeRequest(), kT);
    mailbox().send({"H", std::string(AwakeEngine::handOverCommand), c.arguments, at(-c.sentSecondsAgo)});
    engine->tick(kT);
    EXPECT_EQ(mailbox().takeReply("H"), (VelkReply{"H", false, c.refusal}));
    // A refusal must neither call the app back nor put the engine to rest, since the app would
    // then quit with nobody to take over.
    EXPECT_EQ(handOvers, 0);
    EXPECT_FALSE(engine->handedOver());
    EXPECT_TRUE(engine->isAwake());
    engine->stop(StopReason::userStopped(), kT);
  }
}

TEST_F(AwakeEngineTest, AnAcceptedHandoverIsAnsweredThenTheEngineRestsUntilItsAppQuits) {
  auto engine = makeEngine();
  std::vector<bool> answeredAtHandOver;
  // Records whether the reply file was already in the outbox when the callback ran. The order
  // matters because the app quits on this callback, and a reply written later could be lost.
  engine->onHandOver = [&] { answeredAtHandOver.push_back(fs::exists(mailbox().outbox() / "H1.json")); };
  // Due at 30, so it is still ahead at the handover and overdue at the tick at 40.
  engine->schedule(PowerAction::sleep, at(30), kT);
  const JSONValue::Object ask = {{"desktop", true}, {"pid", 4242}};
  // Three commands for one tick, oldest first: H1 is accepted, H2 meets an engine that has already
  // agreed, and K is an ordinary command behind both. The rest of the batch is still answered
  // after the handover.
  mailbox().send({"H1", std::string(AwakeEngine::handOverCommand), ask, at(-3)});
  mailbox().send({"H2", std::string(AwakeEngine::handOverCommand), ask, at(-2)});
  mailbox().send({"K", "keep_awake", {{"duration", "2h"}}, at(-1)});
  engine->tick(kT);

  EXPECT_TRUE(engine->handedOver());
  EXPECT_THAT(answeredAtHandOver, ElementsAre(true));
  EXPECT_EQ(mailbox().takeReply("H1"), (VelkReply{"H1", true, "Handing over."}));
  EXPECT_EQ(mailbox().takeReply("H2"),
            (VelkReply{"H2", false, "Solvane is already handing over to another desktop app."}));
  // What it answered after the handover is in the state file the next app reads.
  ASSERT_TRUE(mailbox().takeReply("K"));
  std::optional<AwakeState> written = mailbox().loadState();
  // Checks both levels before the next lines dereference them.
  ASSERT_TRUE(written && written->session);
  EXPECT_EQ(written->session, engine->state().session);
  EXPECT_EQ(written->schedule, (PowerSchedule{PowerAction::sleep, at(30)}));
  EXPECT_THAT(logged_,
              ElementsAre("Solvane hands the mailbox over to the desktop app (process 4242) and quits."));

  // Commands wait for the next app, and the schedule is its to warn about and perform.
  mailbox().send({"P", "ping", {}, at(40)});
  // Past the schedule's time, so an engine that was not at rest would perform the sleep here and
  // answer the ping.
  engine->tick(at(40));
  EXPECT_FALSE(mailbox().takeReply("P"));
  // The command must stay in the inbox, unanswered and not removed, or the next app would never
  // see it.
  EXPECT_TRUE(fs::exists(mailbox().inbox() / "P.json"));
  EXPECT_THAT(performed_, IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
  // Still one: the second request and the later tick did not call the app again.
  EXPECT_EQ(answeredAtHandOver.size(), 1u);
}

TEST_F(AwakeEngineTest, CreationWithABrokenStateFileStartsEmptyAndRewritesIt) {
  std::filesystem::create_directories(mailbox().base);
  // Stands in the way before the engine exists, because construction is what reads it.
  std::ofstream(mailbox().stateURL()) << "{not json";
  auto engine = makeEngine();
  EXPECT_EQ(engine->upcoming(), std::nullopt);
  // A state that loads shows that creation replaced the broken text with a valid file.
  EXPECT_TRUE(mailbox().loadState());
}

TEST_F(AwakeEngineTest, StopWithoutSessionWritesNothing) {
  auto engine = makeEngine();
  // Creation has just written the file. With it removed, finding none at the end proves that the
  // stop wrote nothing.
  std::filesystem::remove(mailbox().stateURL());
  EXPECT_EQ(engine->stop(StopReason::timeUp(), kT), "Solvane was not keeping the computer awake.");
  EXPECT_EQ(changes_, 0);
  EXPECT_FALSE(std::filesystem::exists(mailbox().stateURL()));
}

TEST_F(AwakeEngineTest, StartReplacesARunningSessionAndItsHolds) {
  auto engine = makeEngine();
  // Asks for the display as well, so the first session has two holds and the second only one; a
  // hold left over from the first would show in the count.
  KeepAwakeRequest first;
  first.keepDisplayOn = true;
  engine->start(first, kT);
  EXPECT_EQ(holds_.active(), 2);
  const std::string firstID = engine->state().session->id;

  KeepAwakeRequest second = requestUntil(at(3600), PowerAction::none);
  const std::string summary = engine->start(second, at(10));
  EXPECT_EQ(summary, engine->state().session->summary(at(10)));
  EXPECT_NE(engine->state().session->id, firstID);
  EXPECT_EQ(engine->state().session->request, second);
  // Being replaced does not count as an ending, so no "last session ended" text appears.
  EXPECT_EQ(engine->state().lastEnded, std::nullopt);
  // Both holds of the first session are gone and the second has taken its one system hold.
  EXPECT_EQ(holds_.active(), 1);
  EXPECT_EQ(holds_.taken().back(), "system " + AwakeEngine::assertionName(second, at(10)));

  engine->stop(StopReason::userStopped(), at(20));
  EXPECT_EQ(holds_.active(), 0);
}

TEST_F(AwakeEngineTest, StopArmsTheAfterActionOnlyForARuleReason) {
  struct Case {
    // The reason alone decides: these sessions run until 3600 and are stopped at kT, so the "time
    // is up" row does not depend on the time having come.
    StopReason reason;
    PowerAction then;
    std::string message;
    std::optional<PowerSchedule> upcoming;
    std::string lastEnded;  // after the short time of the stop
  };
  const Case cases[] = {
      {.reason = StopReason::userStopped(),
       .then = PowerAction::sleep,
       .message = "Stopped keeping the computer awake.",
       .upcoming = std::nullopt,
       .lastEnded = "The last session was stopped at %@."},
      {.reason = StopReason::timeUp(),
       .then = PowerAction::shutdown,
       .message =
           "Stopped keeping the computer awake: time is up. The computer will shutdown in 1 minute unless "
           "cancelled.",
       .upcoming = PowerSchedule{PowerAction::shutdown, at(60)},
       .lastEnded = "The last session ended at %@: time is up."},
      {.reason = StopReason::processExited(42),
       .then = PowerAction::sleep,
       .message = "Stopped keeping the computer awake: process 42 exited. The computer will sleep in 1 "
                  "minute unless "
                  "cancelled.",
       .upcoming = PowerSchedule{PowerAction::sleep, at(60)},
       .lastEnded = "The last session ended at %@: process 42 exited."},
      {.reason = StopReason::lowBattery(8),
       .then = PowerAction::none,
       .message = "Stopped keeping the computer awake: battery low (8%) \u2014 stopped to save power.",
       .upcoming = std::nullopt,
       .lastEnded = "The last session ended at %@: battery low (8%) \u2014 stopped to save power."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case starts with an empty mailbox; otherwise the new engine could restore the
    // after-action the previous case left in the schedule.
    std::filesystem::remove_all(mailbox().base);
    auto engine = makeEngine();
    engine->start(requestUntil(at(3600), c.then), at(-60));
    EXPECT_EQ(engine->stop(c.reason, kT), c.message);
    EXPECT_FALSE(engine->isAwake());
    EXPECT_EQ(engine->upcoming(), c.upcoming);
    // The state file has one schedule field, and a pending after-action is written there too.
    EXPECT_EQ(mailbox().loadState()->schedule, c.upcoming);
    // The %@ in the expected text is replaced by the short form of the stop time.
    EXPECT_EQ(engine->state().lastEnded, pallisFormat(c.lastEnded, {ClockTexts::shortTime(kT)}));
    // The same ending is also kept as a value, with its time and reason, apart from the text shown
    // to people.
    EXPECT_EQ(engine->lastEnd(), (LastEnd{.at = kT, .what = c.reason}));
  }
}

// `solvane run` asks for its command's after-action once the command has ended: the session may
// still follow the process, or a tick may have seen the exit first.
TEST_F(AwakeEngineTest, ACommandsAfterActionComesOnlyForTheSessionThatFollowedIt) {
  const int32_t command = 4242;
  KeepAwakeRequest following;
  following.whilePID = command;
  struct Case {
    std::string label;
    // Moves the engine into the situation the label names. Ticks with processAlive set to false
    // end the session as if the followed process had exited.
    std::function<void(AwakeEngine&)> between;  // after the start, before the command is done
    std::optional<std::string> refusal;         // none: the after-action is armed
  };
  const Case cases[] = {
      {.label = "the session still runs", .between = [](AwakeEngine&) {}},
      {.label = "a tick saw the exit first",
       .between =
           [this](AwakeEngine& engine) {
             machine_.processAlive = false;
             engine.tick(at(1));
             EXPECT_FALSE(engine.isAwake());
           }},
      {.label = "the exit was seen, then a rule started a session of its own",
       .between =
           [this](AwakeEngine& engine) {
             machine_.processAlive = false;
             engine.tick(at(1));
             machine_.processAlive = true;
             // With PendingAfter::keep the new session leaves the ended session's claim standing,
             // so command_done may still arm its after-action. The same start without it, as in
             // the user's case below, gives the claim up.
             engine.start(KeepAwakeRequest(), at(1), AwakeEngine::PendingAfter::keep);
           }},
      {.label = "another session replaced it",
       .between = [](AwakeEngine& engine) { engine.start(KeepAwakeRequest(), at(1)); },
       .refusal = "another keep-awake session replaced the one that followed process 4242."},
      {.label = "the exit was seen, then the user started another",
       .between =
           [this](AwakeEngine& engine) {
             machine_.processAlive = false;
             engine.tick(at(1));
             machine_.processAlive = true;
             engine.start(KeepAwakeRequest(), at(1));
           },
       .refusal = "another keep-awake session replaced the one that followed process 4242."},
      {.label = "the exit was seen, then the upcoming action was cancelled",
       .between =
           [this](AwakeEngine& engine) {
             machine_.processAlive = false;
             engine.tick(at(1));
             // Nothing is scheduled yet at this point, but the cancel also withdraws the claim. A
             // command_done that comes later is refused with the same words as after a
             // replacement.
             engine.cancelSchedule();
           },
       .refusal = "another keep-awake session replaced the one that followed process 4242."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The machine is shared by all cases and some leave the process dead, so it is revived before
    // each engine starts.
    machine_.processAlive = true;
    std::filesystem::remove_all(mailbox().base);
    auto engine = makeEngine();
    engine->start(following, kT);
    c.between(*engine);
    // Through the mailbox's command, as the tool sends it.
    const VelkReply reply =
        engine->handle({"ID", "command_done", {{"while_pid", command}, {"then", "shutdown"}}, at(2)}, at(2));
    if (c.refusal) {
      EXPECT_EQ(reply, (VelkReply{"ID", false, *c.refusal}));
      // A refusal must not leave an after-action behind in the file.
      EXPECT_EQ(mailbox().loadState()->schedule, std::nullopt);
      continue;
    }
    EXPECT_TRUE(reply.ok) << reply.text;
    EXPECT_THAT(reply.text, ::testing::HasSubstr("The computer will shutdown in 1 minute unless cancelled."));
    // Only the label of the rule's own session contains "rule", and that is the one accepted case
    // where a session goes on running. Rewording the labels changes what this line expects.
    EXPECT_EQ(engine->state().session.has_value(), c.label.find("rule") != std::string::npos);
    // The minute counts from command_done at 2, not from the exit seen at 1: 2 + 60 = 62.
    EXPECT_EQ(mailbox().loadState()->schedule, (PowerSchedule{PowerAction::shutdown, at(62)}));
    // Once only.
    EXPECT_FALSE(
        engine->handle({"ID", "command_done", {{"while_pid", command}, {"then", "sleep"}}, at(3)}, at(3)).ok);
  }

  auto engine = makeEngine();
  // In turn: no after-action, no process, an after-action of none, and a negative process ID. Each
  // is answered with a failure.
  for (const JSONValue::Object& arguments :
       {JSONValue::Object{{"while_pid", command}}, JSONValue::Object{{"then", "sleep"}},
        JSONValue::Object{{"while_pid", command}, {"then", "none"}},
        JSONValue::Object{{"while_pid", -1}, {"then", "sleep"}}}) {
    EXPECT_FALSE(engine->handle({"ID", "command_done", arguments, kT}, kT).ok);
  }
}

TEST_F(AwakeEngineTest, RuleEndsSessionWarnsOnceThenPerformsWhenDue) {
  auto engine = makeEngine();
  // Began an hour before kT and runs until exactly kT, so the tick at kT is the first that may end
  // it.
  engine->start(requestUntil(kT, PowerAction::sleep), at(-3600));

  // One tick does three things: it ends the session, arms the sleep for 60 seconds later, and
  // gives the warning, as that time is already within the warning minute.
  engine->tick(kT);
  EXPECT_FALSE(engine->isAwake());
  EXPECT_EQ(engine->state().lastEnded,
            "The last session ended at " + ClockTexts::shortTime(kT) + ": time is up.");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], (PowerSchedule{PowerAction::sleep, at(60)}));

  const int changesBefore = changes_;
  // Eleven ticks inside the warning minute. None may warn again or perform the action early.
  for (int t = 5; t <= 55; t += 5) engine->tick(at(t));
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(changes_, changesBefore);  // waiting writes nothing
  EXPECT_THAT(performed_, IsEmpty());

  // The action is performed at its exact time, not only after it.
  engine->tick(at(60));
  EXPECT_THAT(performed_, ElementsAre(PowerAction::sleep));
  EXPECT_EQ(engine->upcoming(), std::nullopt);
  // The sleep that followed is now the last thing that ended.
  EXPECT_EQ(engine->state().lastEnded,
            "Solvane put the computer to sleep at " + ClockTexts::shortTime(at(60)) + ".");
  EXPECT_EQ(engine->lastEnd(), (LastEnd{.at = at(60), .what = PowerAction::sleep}));
  EXPECT_EQ(mailbox().loadState()->schedule, std::nullopt);
}

TEST_F(AwakeEngineTest, SettingTheScheduleAgainWarnsAgain) {
  auto engine = makeEngine();
  // Thirty seconds ahead is already inside the one-minute warning, so the very next tick warns.
  engine->schedule(PowerAction::shutdown, at(30), kT);
  engine->tick(at(1));
  engine->tick(at(2));
  EXPECT_EQ(warnings_.size(), 1u);
  // The action and the time are the same as before, yet setting them counts as a new schedule,
  // whose warning is still to come.
  engine->schedule(PowerAction::shutdown, at(30), at(3));
  engine->tick(at(4));
  EXPECT_EQ(warnings_.size(), 2u);
  EXPECT_THAT(performed_, IsEmpty());
}

TEST_F(AwakeEngineTest, PendingAfterActionGoesFirstAndHidesTheScheduleInTheFile) {
  auto engine = makeEngine();
  // Accepted because it is set with a "now" an hour earlier; by the first tick it is already
  // overdue.
  engine->schedule(PowerAction::sleep, kT, at(-3600));
  engine->start(requestUntil(at(3600), PowerAction::shutdown), at(-120));
  engine->stop(StopReason::timeUp(), at(1));  // after-action at 21:01:01

  // The file shows the after-action, due at 1 + 60 = 61, while the engine keeps the user's own
  // sleep in its state for later.
  EXPECT_EQ(mailbox().loadState()->schedule, (PowerSchedule{PowerAction::shutdown, at(61)}));
  EXPECT_EQ(engine->state().schedule, (PowerSchedule{PowerAction::sleep, kT}));

  // The sleep was due a second ago but waits behind the pending shutdown, and only the shutdown is
  // warned about.
  engine->tick(at(1));
  EXPECT_THAT(performed_, IsEmpty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].action, PowerAction::shutdown);

  engine->tick(at(61));
  EXPECT_THAT(performed_, ElementsAre(PowerAction::shutdown));
  // One tick performs one action. With the shutdown done, the sleep takes its place in the file
  // and is left for the next tick.
  EXPECT_EQ(mailbox().loadState()->schedule, (PowerSchedule{PowerAction::sleep, kT}));

  engine->tick(at(66));  // the overdue schedule, without a warning
  EXPECT_THAT(performed_, ElementsAre(PowerAction::shutdown, PowerAction::sleep));
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(engine->upcoming(), std::nullopt);
}

TEST_F(AwakeEngineTest, CancelScheduleDropsBothAndNamesTheUpcomingAction) {
  auto engine = makeEngine();
  EXPECT_EQ(engine->cancelSchedule(), "Nothing was scheduled.");
  // Two things are pending by the time of the cancel: this sleep at 600 and the after-action at
  // 60.
  engine->schedule(PowerAction::sleep, at(600), kT);
  engine->start(requestUntil(at(3600), PowerAction::shutdown), kT);
  engine->stop(StopReason::timeUp(), kT);
  const int changesBefore = changes_;
  // The message names the shutdown, which was next in line, although the sleep is dropped with it.
  EXPECT_EQ(engine->cancelSchedule(), "Cancelled the scheduled shutdown.");
  EXPECT_EQ(engine->upcoming(), std::nullopt);
  // Both are dropped in a single change, so listeners are told once.
  EXPECT_EQ(changes_, changesBefore + 1);
  EXPECT_EQ(mailbox().loadState()->schedule, std::nullopt);
}

TEST_F(AwakeEngineTest, ScheduleRefusesNoneAndTimesNotAhead) {
  auto engine = makeEngine();
  // A valid schedule stands first, so that each refusal can be shown to leave it untouched.
  engine->schedule(PowerAction::sleep, at(600), kT);
  struct Case {
    PowerAction action;
    Date when;
    std::string message;
  };
  for (const Case& c :
       {Case{.action = PowerAction::none, .when = at(60), .message = "Choose sleep or shutdown."},
        Case{.action = PowerAction::shutdown, .when = kT, .message = "That time is in the past."},
        Case{.action = PowerAction::shutdown, .when = at(-1), .message = "That time is in the past."}}) {
    SCOPED_TRACE(::testing::Message() << power_action::rawValue(c.action) << " at "
                                      << secondsSinceEpoch(c.when) - secondsSinceEpoch(kT) << " s");
    try {
      engine->schedule(c.action, c.when, kT);
      // Reached only when schedule did not throw; without it, a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ActionError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_EQ(engine->state().schedule, (PowerSchedule{PowerAction::sleep, at(600)}));
  }
}

TEST_F(AwakeEngineTest, ScheduleMessageNamesTheTimeAndTheDelay) {
  auto engine = makeEngine();
  // 2 * 3600 + 300 seconds is two hours and five minutes, and the minutes are padded to two
  // digits.
  EXPECT_EQ(engine->schedule(PowerAction::sleep, at(2 * 3600 + 300), kT),
            "Scheduled sleep at " + ClockTexts::scheduleTime(at(2 * 3600 + 300)) +
                " (in 2h 05m). You'll get a 1-minute warning.");
}

TEST_F(AwakeEngineTest, HandleAnswersEveryCommand) {
  struct Case {
    std::string name;
    JSONValue::Object arguments;
    bool ok;
    std::string text;
  };
  // Names are compared with their case, so "Ping" is unknown. Stopping or cancelling when there is
  // nothing to do still counts as success.
  const Case cases[] = {
      {.name = "ping", .arguments = {}, .ok = true, .text = "pong"},
      {.name = "Ping", .arguments = {}, .ok = false, .text = "Unknown command Ping."},
      {.name = "stop_keep_awake",
       .arguments = {},
       .ok = true,
       .text = "Solvane was not keeping the computer awake."},
      {.name = "cancel_schedule", .arguments = {}, .ok = true, .text = "Nothing was scheduled."},
      {.name = "keep_awake",
       .arguments = {{"duration", "0m"}},
       .ok = false,
       .text = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.name = "schedule_power",
       .arguments = {{"action", "none"}, {"at", "45m"}},
       .ok = false,
       .text = "action must be sleep or shutdown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = makeEngine();
    // Calls handle directly, without files or a tick. The reply carries the command's ID, by which
    // the requester finds it.
    const VelkReply reply = engine->handle({"ID-1", c.name, c.arguments, kT}, kT);
    EXPECT_EQ(reply, (VelkReply{"ID-1", c.ok, c.text}));
  }
}

TEST_F(AwakeEngineTest, FailedKeepAwakeLeavesTheRunningSessionAlone) {
  auto engine = makeEngine();
  engine->start(KeepAwakeRequest(), kT);
  // A copy, because a reference into the engine's state would change along with it and the
  // comparison would prove nothing.
  const AwakeSession before = *engine->state().session;
  // The duration has to be read before the running session is touched. Otherwise a mistyped
  // request would end the session and start no other.
  EXPECT_FALSE(engine->handle({"ID", "keep_awake", {{"duration", "soon"}}, kT}, kT).ok);
  EXPECT_EQ(engine->state().session, before);
  EXPECT_EQ(holds_.active(), 1);
}

TEST_F(AwakeEngineTest, TickAnswersTheMailboxCommands) {
  auto engine = makeEngine();
  // The sent times order the two commands and lie only seconds back, so neither counts as
  // abandoned.
  mailbox().send({"A", "keep_awake", {{"duration", "90m"}}, at(-5)});
  mailbox().send({"B", "ping", {}, at(-3)});
  engine->tick(kT);
  EXPECT_TRUE(engine->isAwake());
  std::optional<VelkReply> started = mailbox().takeReply("A");
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->ok);
  EXPECT_EQ(started->text, engine->state().session->summary(kT));
  EXPECT_EQ(mailbox().takeReply("B"), (VelkReply{"B", true, "pong"}));
}

TEST_F(AwakeEngineTest, ACommandThatCannotBeReadIsAnsweredWithAFailure) {
  const std::string brokenText = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  const std::string fifo = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
  std::filesystem::create_directories(mailbox().inbox());
  // Well-formed JSON except for the byte 0xFF, which cannot occur in UTF-8. It is streamed in
  // separately because a raw string literal would keep an escape as plain text.
  std::ofstream(mailbox().inbox() / (brokenText + ".json"))
      << R"({"arguments":{"reason":")" << '\xff' << R"("},"id":")" << brokenText
      << R"(","name":"keep_awake","sent":"2025-06-18T21:00:00Z"})";
  // A named pipe: a plain open for reading blocks until somebody writes, so an engine that did not
  // guard against this would hang in the tick.
  ASSERT_EQ(::mkfifo((mailbox().inbox() / (fifo + ".json")).c_str(), 0600), 0);
  auto engine = makeEngine();
  engine->tick(kT);
  EXPECT_FALSE(engine->isAwake());
  // Neither file gives a usable ID, so the replies are addressed by the file names without their
  // extension.
  for (const std::string& id : {brokenText, fifo}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(mailbox().takeReply(id), (VelkReply{id, false, "Solvane could not read this command."}));
  }
  // Unreadable commands are removed as well; if they stayed, each tick would meet them again.
  EXPECT_TRUE(std::filesystem::is_empty(mailbox().inbox()));
}

TEST_F(AwakeEngineTest, AFloodOfCommandsIsWorkedOffInBatchesOldestFirst) {
  // Two full batches and six more, so the third tick gets a partial batch.
  constexpr size_t kFlood = 2 * Mailbox::commandBatch + 6;
  const auto written = std::filesystem::file_time_type::clock::now();
  std::vector<std::string> ids;
  for (size_t i = 0; i < kFlood; ++i) {
    char id[40];
    // The prefix has 24 characters and the number is padded to 12, which makes 36 and fits the
    // buffer with its ending null.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i);
    ids.push_back(id);
    // The sent time is the same for all, so the order can only come from the times of the files
    // set below.
    mailbox().send({id, "ping", {}, at(-100)});
    // Written a millisecond apart, in reverse order of their names.
    std::filesystem::last_write_time(mailbox().inbox() / (ids.back() + ".json"),
                                     written - std::chrono::milliseconds(i));
  }
  auto engine = makeEngine();
  // The highest numbers were written first, so each tick takes the highest that are left.
  size_t left = kFlood;
  for (size_t batch : {Mailbox::commandBatch, Mailbox::commandBatch, size_t{6}}) {
    SCOPED_TRACE(left);
    engine->tick(kT);
    for (size_t i = 0; i < kFlood; ++i) {
      // takeReply removes what it returns, so only this tick's replies are found: the numbers from
      // left - batch up to left - 1. In the last round left and batch are both 6, which gives 0 to
      // 5.
      EXPECT_EQ(mailbox().takeReply(ids[i]).has_value(), i < left && i >= left - batch) << i;
    }
    left -= batch;
    // Also after the last batch: commands may have come since the flood was listed.
    EXPECT_TRUE(engine->commandsWaiting());
  }
  // One more tick lists the inbox again and finds nothing.
  engine->tick(kT);
  EXPECT_FALSE(engine->commandsWaiting());
}

// A flood left in the inbox while nobody answered: command files written longer ago than any requester
// waits are dropped unread, all in the first tick, and a new call is answered in that same tick.
TEST_F(AwakeEngineTest, AStaleFloodIsDroppedUnreadAndANewCallIsAnsweredAtOnce) {
  constexpr int kFlood = 100'000;
  std::filesystem::create_directories(mailbox().inbox());
  // Commands the engine would answer if it read them; only their files' times make them stale.
  const auto stale = std::chrono::system_clock::now() - Mailbox::requesterWait - std::chrono::seconds(60);
  // futimens takes the access time first and the modification time second; both are set to the
  // stale moment.
  const timespec times[2] = {
      {.tv_sec = std::chrono::system_clock::to_time_t(stale), .tv_nsec = 0},
      {.tv_sec = std::chrono::system_clock::to_time_t(stale), .tv_nsec = 0},
  };
  // One text serves for all the files. Its sent time is just a second before kT, so only the file
  // times can mark these commands as old.
  const std::string text = mailbox_coder::encode(VelkCommand{"flood", "ping", {}, at(-1)});
  const std::string inbox = mailbox().inbox().string();
  for (int i = 0; i < kFlood; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/00000000-0000-4000-8000-%012d.json", i);
    const std::string file = inbox + name;
    // O_EXCL makes the open fail if a name already exists, so the flood has the full number of
    // distinct files.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Must follow the write, which would set the modification time to the present again.
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  const std::string live = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  // Written now, so its file is fresh, and it joins the inbox as the last of all.
  mailbox().send({live, "ping", {}, at(-1)});

  auto engine = makeEngine();
  engine->tick(kT);
  EXPECT_EQ(mailbox().takeReply(live), (VelkReply{live, true, "pong"}));
  EXPECT_TRUE(std::filesystem::is_empty(mailbox().inbox()));
  EXPECT_TRUE(std::filesystem::is_empty(mailbox().outbox()));  // none of the flood was answered
  // A single tick cleared everything, so the dropped files did not use up a batch and leave the
  // rest for later.
  EXPECT_FALSE(engine->commandsWaiting());
}

// The process a session follows is recorded by its start time, in the state file too, and a pid
// given out again to another program ends the session like the process's exit.
TEST_F(AwakeEngineTest, ASessionFollowsTheProcessNotItsNumber) {
  auto engine = makeEngine();
  KeepAwakeRequest request;
  request.whilePID = 4242;
  request.then = PowerAction::sleep;
  // The value the fake machine reports for the followed process; the session notes it when it
  // starts.
  machine_.processStartTime = 700;
  engine->start(request, kT);
  EXPECT_EQ(engine->state().session->whilePIDStartTime, 700);
  EXPECT_EQ(mailbox().loadState()->session->whilePIDStartTime, 700);

  engine->tick(at(5));
  EXPECT_TRUE(engine->isAwake());
  // The process ID still exists but now has another start time, as when the system gives the
  // number to a new program.
  machine_.processStartTime = 9000;
  engine->tick(at(10));
  EXPECT_FALSE(engine->isAwake());
  EXPECT_THAT(engine->state().lastEnded.value_or(""), ::testing::HasSubstr("4242"));
  // Ended at 10 like any rule's ending, so the sleep follows at 10 + 60 = 70.
  EXPECT_EQ(engine->upcoming(), (PowerSchedule{PowerAction::sleep, at(70)}));

  // A start time that cannot be read is not recorded; the pid alone decides then.
  machine_.processStartTime = std::nullopt;
  engine->start(request, at(20));
  EXPECT_EQ(mailbox().loadState()->session->whilePIDStartTime, std::nullopt);
  // A start time can be read again, but none was recorded to compare it with, so it must not be
  // taken for another process.
  machine_.processStartTime = 1;
  engine->tick(at(25));
  EXPECT_TRUE(engine->isAwake());
}

TEST_F(AwakeEngineTest, TickWritesAChangedSessionOnlyWhenItChanged) {
  auto engine = makeEngine();
  KeepAwakeRequest request;
  request.untilDownloadsDone = true;
  engine->start(request, kT);
  // The tick that first sees downloads running marks the session, which is a change that has to be
  // saved.
  machine_.downloadsBusy = true;
  int before = changes_;
  engine->tick(at(5));
  EXPECT_EQ(changes_, before + 1);
  EXPECT_TRUE(mailbox().loadState()->session->sawDownloadActivity);
  before = changes_;
  // The downloads are still busy and the mark is already set, so nothing is written and no
  // listener is told.
  engine->tick(at(10));
  EXPECT_EQ(changes_, before);
}

TEST_F(AwakeEngineTest, ARefusedHoldIsLoggedShownAndTakenOnATickOnceTheSystemAllowsIt) {
  // Makes the fake refuse holds of this kind until the list is cleared.
  holds_.failing = {"system"};
  auto engine = makeEngine();
  KeepAwakeRequest request;
  request.reason = "Nightly build";
  const std::string reply = engine->start(request, kT);
  // The reply is the plain summary; the session runs without its hold.
  EXPECT_EQ(reply, "Keeping the computer awake indefinitely \u2014 Nightly build.");
  EXPECT_TRUE(engine->isAwake());
  EXPECT_THAT(logged_, ElementsAre("Solvane could not hold the computer awake: no system hold here"));
  const std::string refused =
      "Keeping the computer awake indefinitely \u2014 Nightly build, but the system refused to hold it: no "
      "system hold here.";
  // The refusal is saved with the session, because the status is built from the file.
  EXPECT_EQ(mailbox().loadState()->session->holdRefused, "no system hold here");
  EXPECT_EQ(engine->state().session->status(kT), refused);
  EXPECT_THAT(VelkActions::status(mailbox(), kT, {}).text, ::testing::StartsWith(refused + "\n"));

  // Every tick tries again, without a new log line while the refusal stays the same; the extra ticks
  // of a flood, a moment apart, do not.
  engine->tick(at(5));
  engine->tick(at(10));
  engine->tick(at(11));
  // One failure each at 0, 5 and 10. The tick at 11 comes only a second after the last attempt and
  // does not try.
  EXPECT_EQ(std::count(holds_.events.begin(), holds_.events.end(), "fail system"), 3);
  EXPECT_EQ(logged_.size(), 1u);

  holds_.failing.clear();
  engine->tick(at(15));
  EXPECT_EQ(holds_.active(), 1);
  // The hold taken late is named for the session's start at kT, not for the tick at 15.
  EXPECT_EQ(holds_.taken().back(), "system " + AwakeEngine::assertionName(request, kT));
  EXPECT_EQ(engine->state().session->holdRefused, std::nullopt);
  EXPECT_EQ(mailbox().loadState()->session->holdRefused, std::nullopt);
  EXPECT_THAT(VelkActions::status(mailbox(), at(15), {}).text,
              ::testing::StartsWith("Keeping the computer awake indefinitely \u2014 Nightly build.\n"));
  EXPECT_EQ(logged_.back(), "Solvane now holds the computer awake.");
  // Once held, ticks leave the hold alone.
  const size_t events = holds_.events.size();
  engine->tick(at(20));
  EXPECT_EQ(holds_.events.size(), events);
}

TEST_F(AwakeEngineTest, TheLongestAcceptedReasonRoundTripsThroughTheStateFile) {
  // The costliest characters to write: each becomes a 12-byte escape pair or a 6-byte escape.
  std::string reason;
  // Two rounds add 8 bytes but 5 characters, so by 4 * maxTextCharacters bytes the text has about
  // 2.5 times the allowed characters and the next loop has enough to trim.
  for (size_t i = 0; reason.size() < 4 * VelkActions::maxTextCharacters; ++i)
    reason += i % 2 ? "\U0001F600" : "\x01\"\\/";
  // Counts the bytes that are not UTF-8 continuation bytes, which gives the number of characters.
  // The count falls only when a character's first byte is removed, so the loop never stops with
  // half a character at the end.
  while (std::count_if(reason.begin(), reason.end(), [](char c) { return (c & 0xC0) != 0x80; }) >
         static_cast<std::ptrdiff_t>(VelkActions::maxTextCharacters))
    reason.pop_back();
  auto engine = makeEngine();
  const VelkReply reply =
      engine->handle(VelkCommand{"C0FFEE00-0000-4000-8000-000000000002", "keep_awake",
                                 *JSONValue::object({{"reason", reason}}).objectValue(), kT},
                     kT);
  ASSERT_TRUE(reply.ok) << reply.text;
  // The state file must stay below the size the mailbox accepts, or the session that was just
  // saved could not be read back.
  EXPECT_LT(fs::file_size(mailbox().stateURL()), Mailbox::maxFileBytes);
  const std::optional<AwakeState> read = mailbox().readState();
  ASSERT_TRUE(read && read->session);
  EXPECT_EQ(read->session->request.reason, reason);
  EXPECT_THAT(VelkActions::status(mailbox(), kT, {}).text, ::testing::HasSubstr(reason));
}

TEST_F(AwakeEngineTest, RepliesNobodyCollectedAreRemovedAfterAMinute) {
  auto engine = makeEngine();
  // The ages are set on the file system's real clock, apart from the engine time handed to tick.
  const auto fileNow = fs::file_time_type::clock::now();
  struct Reply {
    std::string id;
    seconds age;
    bool kept;
  };
  // The limit lies between 50 and 61 seconds, with one reply well beyond it and one just written.
  const Reply replies[] = {
      {.id = "00000000-0000-4000-8000-000000000001", .age = seconds(3600), .kept = false},
      {.id = "00000000-0000-4000-8000-000000000002", .age = seconds(61), .kept = false},
      {.id = "00000000-0000-4000-8000-000000000003", .age = seconds(50), .kept = true},
      {.id = "00000000-0000-4000-8000-000000000004", .age = seconds(0), .kept = true},
  };
  for (const Reply& r : replies) {
    mailbox().reply({r.id, true, "done"});
    // Set after the reply is written, since writing gives the file the present time.
    fs::last_write_time(mailbox().outbox() / (r.id + ".json"), fileNow - r.age);
  }
  // Not a reply: left alone whatever its age.
  const fs::path other = mailbox().outbox() / "notes.txt";
  std::ofstream(other) << "x";
  fs::last_write_time(other, fileNow - seconds(3600));

  engine->tick(at(120));
  for (const Reply& r : replies) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(fs::exists(mailbox().outbox() / (r.id + ".json")), r.kept);
  }
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(AwakeEngineTest, FailedPowerActionIsLoggedOnceAndNotRetried) {
  auto engine = makeEngine(/*failingExecutor=*/true);
  engine->schedule(PowerAction::sleep, at(30), kT);
  engine->tick(at(30));
  // A second tick past the due time would repeat the sleep if the failure had left the schedule in
  // place.
  engine->tick(at(35));
  EXPECT_THAT(performed_, ElementsAre(PowerAction::sleep));
  EXPECT_EQ(engine->upcoming(), std::nullopt);
  EXPECT_EQ(mailbox().loadState()->schedule, std::nullopt);
  const std::string sentence =
      "The sleep at " + ClockTexts::shortTime(at(30)) + " did not happen: /usr/bin/systemctl failed (1).";
  EXPECT_THAT(logged_, ElementsAre(sentence));
  EXPECT_THAT(told_, ElementsAre(sentence));
  // Saved in the state file as well, so whoever asks for the status later learns of it.
  EXPECT_EQ(mailbox().loadState()->powerFailed, sentence);
  // A new schedule starts afresh.
  engine->schedule(PowerAction::sleep, at(100), at(40));
  // The old failure is cleared as soon as a new schedule is accepted, before that one has run.
  EXPECT_EQ(mailbox().loadState()->powerFailed, std::nullopt);
}

// The one refusal seen through every layer below the app: GNOME's stand-in refuses, and the engine
// neither says it happened nor leaves the user without a word.
TEST_F(AwakeEngineTest, ARefusedShutdownIsToldInTheLogTheStatusAndToTheAppAndNotAsDone) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  // Overrides whatever the caller's environment holds for this variable for the length of the
  // test.
  ScopedEnvironment noDryRun("ORVENT_DRY_RUN", "");
  // Two separate buses, so calls to the session manager and calls to logind can be told apart.
  test_support::PrivateBus session;
  test_support::PrivateBus system;
  test_support::DBusMock logind(system, "logind", "org.freedesktop.login1");
  test_support::SessionManagerStandIn gnome(session, test_support::sessionManagerInterface("GNOME"),
                                            {.refuseWith = "org.gnome.SessionManager.Error.LockedDown"});
  // The path leads to no program, so no real systemctl can be run from this test.
  auto engine = makeEngine(std::make_unique<SystemPowerExecutor>(
      "/nonexistent/systemctl",
      platform::ShutdownBuses{.session = session.address(), .system = system.address()}));
  engine->schedule(PowerAction::shutdown, at(30), kT);
  engine->tick(at(30));

  const std::string sentence =
      "The shutdown at " + ClockTexts::shortTime(at(30)) +
      " did not happen: GNOME's session manager refused to shut down: Logout has been "
      "locked down.";
  // Asked exactly once, and the check below finds no call to logind: a refusal by the session
  // manager is final and is not worked around through the system bus.
  EXPECT_EQ(gnome.calls().size(), 1u);
  EXPECT_TRUE(
      test_support::recordedCalls(system.address(), "org.freedesktop.login1", "/org/freedesktop/login1")
          .empty());
  EXPECT_THAT(logged_, ElementsAre(sentence));
  EXPECT_THAT(told_, ElementsAre(sentence));
  EXPECT_EQ(engine->state().lastEnded, std::nullopt) << "nothing reads as done";
  const ActionResult status = VelkActions::status(mailbox(), at(31), {});
  EXPECT_THAT(status.text, HasSubstr(sentence));
  EXPECT_THAT(status.text, Not(HasSubstr("Last ended")));
  EXPECT_EQ(status.data.value()["power_failed"], JSONValue(sentence));
}

TEST_F(AwakeEngineTest, AShutdownThatWasTakenButLeftTheAppRunningDidNotHappen) {
  // This executor reports success, so the engine first believes the shutdown. Only the ticks that
  // keep coming show that the computer is still on.
  auto engine = makeEngine();
  engine->schedule(PowerAction::shutdown, at(30), kT);
  engine->tick(at(30));
  EXPECT_THAT(performed_, ElementsAre(PowerAction::shutdown));
  EXPECT_EQ(engine->state().lastEnded,
            "Solvane shut the computer down at " + ClockTexts::shortTime(at(30)) + ".");
  // One second before the grace period ends nothing is reported yet; exactly at its end the
  // failure is.
  engine->tick(at(30) + AwakeEngine::shutdownGrace - seconds(1));
  EXPECT_THAT(told_, IsEmpty()) << "the session manager may still be asking apps";
  EXPECT_EQ(mailbox().loadState()->powerFailed, std::nullopt);

  engine->tick(at(30) + AwakeEngine::shutdownGrace);
  // The later tick must find the matter closed, or the app would be told again on each tick.
  engine->tick(at(30) + AwakeEngine::shutdownGrace + seconds(60));
  const std::string sentence =
      "The shutdown at " + ClockTexts::shortTime(at(30)) +
      " did not happen: the computer was still on 3 minutes later; an app or the user "
      "may have kept the session.";
  EXPECT_THAT(told_, ElementsAre(sentence)) << "told once";
  EXPECT_THAT(logged_, ElementsAre(sentence));
  EXPECT_EQ(mailbox().loadState()->powerFailed, sentence);
  // The earlier "shut the computer down" text is withdrawn, since it would contradict the failure.
  EXPECT_EQ(mailbox().loadState()->lastEnded, std::nullopt) << "nothing says it was shut down";

  // A sleep returns when the computer wakes: the app running on is no failure.
  told_.clear();
  engine->schedule(PowerAction::sleep, at(600), at(500));
  engine->tick(at(600));
  // Twice the grace period passes after the sleep, so a check that did not tell the two actions
  // apart would report here.
  engine->tick(at(600) + AwakeEngine::shutdownGrace * 2);
  EXPECT_THAT(told_, IsEmpty());
}

TEST_F(AwakeEngineTest, AStateFileOrReplyThatCannotBeWrittenLeavesOneLogLine) {
  struct Row {
    std::string label;
    // Runs after the engine is made: creation writes the state file, and with the mailbox already
    // broken it would fail before the step under test.
    std::function<void(const Mailbox&)> breakMailbox;
    std::function<void(AwakeEngine&)> act;
    std::string logLine;
  };
  const Mailbox box = mailbox();
  const Row rows[] = {
      {.label = "a folder where the state file belongs",
       .breakMailbox =
           [](const Mailbox& m) {
             fs::remove(m.stateURL());
             // A folder with something in it cannot be replaced by renaming a file over it, nor
             // removed by a plain remove, so the write is sure to fail.
             fs::create_directories(m.stateURL() / "inside");
           },
       .act = [](AwakeEngine& engine) { engine.start(KeepAwakeRequest(), kT); },
       .logLine = "Solvane could not write the state file " + box.stateURL().string() +
                  ": a folder stands where a file belongs."},
      {.label = "a file where the outbox belongs",
       .breakMailbox =
           [](const Mailbox& m) {
             std::ofstream(m.outbox()) << "not a folder";
             // The command goes into the inbox, which still works; only the way back for the reply
             // is blocked.
             m.send(VelkCommand{"C0FFEE00-0000-4000-8000-000000000001", "keep_awake", {}, kT});
           },
       .act = [](AwakeEngine& engine) { engine.tick(kT); },
       .logLine = "Solvane could not write the reply C0FFEE00-0000-4000-8000-000000000001 into " +
                  box.outbox().string() + ": a file stands where a folder belongs."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove_all(box.base);
    auto engine = makeEngine();
    row.breakMailbox(box);
    // Drops anything logged before the step, so exactly one line is expected from the step itself.
    logged_.clear();
    const int before = changes_;
    row.act(*engine);
    EXPECT_THAT(logged_, ElementsAre(row.logLine));
    // The session started all the same, and the menu heard of it.
    EXPECT_TRUE(engine->isAwake());
    EXPECT_EQ(changes_, before + 1);
  }
}

// A small file system mounted for one test, unmounted at its end.
class ScopedTmpfs {
 public:
  // Mounting needs privileges a test run may lack. A failure is only remembered in mounted_, so
  // that the test can skip itself.
  ScopedTmpfs(const fs::path& where, const std::string& size) : where_(where) {
    fs::create_directories(where);
    const std::string options = "size=" + size + ",mode=0700";
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScopedTmpfs() {
    // MNT_DETACH takes the mount out of the tree even while files on it are open, so cleanup does
    // not fail as busy. A mount that never succeeded is left alone.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// Writes to `file` until the file system has no room left.
void fillUp(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'x');
  // The flush after each block sends it to the file system at once; without it the stream could
  // hold data back and notice the full disk late.
  while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
  }
}

TEST_F(AwakeEngineTest, OnAFullDiskTheReplySaysNotSavedAndTheStateIsWrittenOnceThereIsRoom) {
  // The mailbox on a tiny file system and its outbox on another, so replies still get through.
  ScopedTmpfs disk(mailbox().base, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  fs::create_directories(mailbox().outbox());
  // Mounted inside the first file system, so it must come second. Being declared later, it is also
  // unmounted first.
  ScopedTmpfs outbox(mailbox().outbox(), "1m");
  ASSERT_TRUE(outbox.mounted());
  // Made while there is still room, so a valid state file without a session exists; the checks
  // below read it directly.
  auto engine = makeEngine();
  const fs::path filler = mailbox().base / "filler";
  fillUp(filler);
  logged_.clear();

  const std::string id = "C0FFEE00-0000-4000-8000-000000000003";
  const VelkReply reply = engine->handle(VelkCommand{id, "keep_awake", {}, kT}, kT);
  // Keeping the computer awake does not depend on the file, so the command succeeds and the reply
  // only adds that it was not saved.
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "Keeping the computer awake indefinitely. (not saved: the disk is full)");
  // The file is still the one from creation: the failed write did not damage it.
  EXPECT_FALSE(mailbox().loadState()->session);
  EXPECT_EQ(logged_.size(), 1u);
  // Ticks try again while the disk stays full, without a new log line each time.
  engine->tick(at(5));
  EXPECT_FALSE(mailbox().loadState()->session);
  EXPECT_EQ(logged_.size(), 1u);

  fs::remove(filler);
  // Nothing about the session has changed since the last tick; the engine writes because it still
  // owes the earlier save.
  engine->tick(at(10));
  ASSERT_TRUE(mailbox().loadState()->session);
  EXPECT_EQ(mailbox().loadState()->session->id, engine->state().session->id);
  EXPECT_EQ(engine->handle(VelkCommand{id, "stop_keep_awake", {}, kT}, at(15)).text,
            "Stopped keeping the computer awake.");
}

TEST_F(AwakeEngineTest, ALibraryErrorInACommandIsAnsweredInTheEnginesWords) {
  struct Row {
    std::string label;
    // Starting a session asks for a new ID, so an ID source that throws brings a library's error
    // into the middle of the command.
    std::function<std::string()> newID;
    std::string text;
  };
  const Row rows[] = {
      {.label = "a system error",
       .newID = []() -> std::string {
         // EAGAIN is put into the engine's own words, and the name of the failing call does not
         // reach the user.
         throw std::system_error(EAGAIN, std::generic_category(), "getrandom");
       },
       .text = "Solvane could not carry out keep_awake: the system is busy."},
      {.label = "a bus library's error",
       .newID = []() -> std::string {
         // Nothing of the library's text may appear in the reply; an error without a known code
         // gets the general wording.
         throw std::runtime_error("[org.freedesktop.DBus.Error.Timeout] Connection timed out");
       },
       .text = "Solvane could not carry out keep_awake: an unexpected error occurred."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    newID_ = row.newID;
    auto engine = makeEngine();
    const VelkReply reply = engine->handle({"A", "keep_awake", {}, kT}, kT);
    EXPECT_EQ(reply, (VelkReply{"A", false, row.text}));
    EXPECT_FALSE(engine->isAwake());
    // The failed start must leave neither a session nor a hold, because a hold without a session
    // would have nothing to end it.
    EXPECT_EQ(holds_.active(), 0);
  }
}

}  // namespace
}  // namespace solvane
