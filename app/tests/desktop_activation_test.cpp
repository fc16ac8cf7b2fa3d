// Desktop actions on a private session bus, against the app's model and engine in this process: each
// ActivateAction goes through the mailbox to the engine, which the GUI thread ticks on the command
// signal, and ends as a notification recorded by python3-dbusmock's notification daemon. Also the
// refusals, a failing action, an app that never answers, and the prompt for a missing time.
#include "app/desktop_activation.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "app/panels/when_prompt.h"
#include "app/tests/app_test_support.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using platform::BusDictionary;
using platform::BusValue;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::ScopedEnvironment;

using Notice = test_support::RecordedNotice;

constexpr const char* kIcon = "com.fennick.solvane";
// Compared in full with the notification body, so the wording that VelkClient's time-out produces
// and this constant have to change together.
constexpr const char* kTimeOut =
    "Solvane app did not respond. Open Solvane from the application menu and try again.";

class DesktopActivationTest : public ::testing::Test {
 protected:
  // The initialisers run in the order the members are declared, and several read earlier ones:
  // mock_, sessionBus_ and notifications_ need bus_ running, the paths need scratch_, and home_
  // needs the mailbox of harness_.
  DesktopActivationTest()
      : mock_(bus_, "notification_daemon", "org.freedesktop.Notifications"),
        sessionBus_("DBUS_SESSION_BUS_ADDRESS", bus_.address()),
        // The status action reads the inhibitors from the system bus: there is none here.
        systemBus_("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (scratch_.path() / "no-system-bus").string()),
        home_("ORVENT_HOME", harness_.mailbox().base.string()),
        dataHome_("XDG_DATA_HOME", (scratch_.path() / "data").string()),
        dataDirs_("XDG_DATA_DIRS", (scratch_.path() / "no-data").string()),
        notifications_(bus_.address()) {
    // Set ahead of make(), so the model is built with the harness already told to watch for
    // commands; nextNotice() counts on the engine ticking while it processes events.
    harness_.watchCommands = true;
    model_ = harness_.make();
  }

  // Takes the desktop actions down before the model whose mailbox they use, then lets pending Qt
  // events run while the bus and the environment variables are still in place. The other members
  // go only after this body.
  ~DesktopActivationTest() override {
    activation_.reset();
    model_.reset();
    test_support::settle();
  }

  // The app's own desktop actions, with the default registry unless a test gives another.
  DesktopActivation& activation(
      std::function<ActionRegistry()> registry = [] { return VelkActions::registry(); },
      bool desktop = true) {
    // A second call in one test replaces the first object: the assignment destroys the old one
    // before offer() runs on the new one. The returned reference is good until then or until the
    // fixture is torn down.
    DesktopActivationSystem system;
    system.desktop = desktop;
    system.language = AppLanguage(false);
    system.registry = std::move(registry);
    // A borrowed pointer: notifications_ is declared before activation_ and therefore outlives it.
    system.notifications = &notifications_;
    system.notificationIcon = kIcon;
    system.busAddress = bus_.address();
    activation_ = std::make_unique<DesktopActivation>(std::move(system));
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and do
    // not compile in a function that returns one.
    EXPECT_TRUE(activation_->offer());
    return *activation_;
  }

  // As a launcher or a script calls it.
  void call(const std::string& action, const BusDictionary& parameters = {}) {
    // Throws std::runtime_error with the service's message when the call is refused. An accepted
    // call returns before the action has run, and the reply must not depend on the Qt event loop,
    // since this thread is not turning it meanwhile.
    platform::activateAction(std::string(VelkInfo::appID), std::string(VelkInfo::busObjectPath), action,
                             parameters, bus_.address());
  }

  std::vector<Notice> notices() const { return test_support::recordedNotices(bus_.address()); }

  // Keeps the GUI thread turning (the engine ticks there) until the next notification arrives.
  Notice nextNotice() {
    // seen_ counts the notices already handed out, and the recorded list only has to grow past it.
    // With seen_ at 1 and two notices recorded, this returns all[1] and moves seen_ to 2. If
    // several arrive at once, later calls return the rest in order.
    const size_t seen = seen_;
    std::vector<Notice> all;
    const bool arrived = test_support::waitUntil([&] {
      // This thread is the GUI thread. Without turning its loop here the engine would not tick,
      // and the action would wait for an answer that cannot come.
      QCoreApplication::processEvents();
      all = notices();
      return all.size() > seen;
    });
    // On a time-out the placeholders make the caller's comparisons fail with readable text,
    // instead of indexing past the end of the list. seen_ stays as it was.
    if (!arrived) return {.title = "(none)", .body = "(none)", .icon = ""};
    seen_ = seen + 1;
    return all[seen];
  }

  bool inboxEmpty() const {
    std::error_code ignored;
    // A missing inbox counts as empty. An inbox that exists but cannot be read counts as not
    // empty, because is_empty returns false when it reports an error.
    return !fs::exists(harness_.mailbox().inbox()) || fs::is_empty(harness_.mailbox().inbox(), ignored);
  }

  // Declaration order is part of the design: members are built from the top and destroyed from the
  // bottom, so the bus, the folders and the environment variables outlast the model and the
  // desktop actions that use them.
  test_support::ScratchFolder scratch_;
  test_support::PrivateBus bus_;
  test_support::DBusMock mock_;
  ScopedEnvironment sessionBus_;
  ScopedEnvironment systemBus_;
  ModelHarness harness_;
  ScopedEnvironment home_;
  ScopedEnvironment dataHome_;
  ScopedEnvironment dataDirs_;
  platform::SessionBusNotifications notifications_;
  std::unique_ptr<AwakeModel> model_;
  std::unique_ptr<DesktopActivation> activation_;
  size_t seen_ = 0;
};

TEST_F(DesktopActivationTest, EachActionReachesTheRunningAppAndNotifiesItsResult) {
  activation();
  AwakeEngine& engine = model_->engine();
  struct Row {
    const char* action;
    BusDictionary parameters;
    const char* title;
    // What the engine holds afterwards, and the text the notification must carry.
    std::function<void(const Notice&)> check;
  };
  // The rows share one engine and build on each other: the second replaces the indefinite session
  // of the first with a timed one, and the third needs that session in order to have something to
  // stop.
  const std::vector<Row> rows = {
      {.action = "keep-awake",
       .parameters = {},
       .title = "Keep Computer Awake",
       .check =
           [&](const Notice& notice) {
             // Guards the dereferences below. A failed ASSERT leaves only this lambda, so the loop
             // still goes on to the next row.
             ASSERT_TRUE(engine.state().session);
             EXPECT_TRUE(engine.state().session->request.isIndefinite());
             EXPECT_EQ(notice.body, engine.state().session->summary(kNow));
           }},
      {.action = "keep-awake",
       .parameters = {{"minutes", BusValue{"i", int64_t{30}}},
                      {"then", BusValue{"s", std::string("shutdown")}}},
       .title = "Keep Computer Awake",
       .check =
           [&](const Notice& notice) {
             ASSERT_TRUE(engine.state().session);
             // Exact equality works because the harness's engine reckons from the fixed kNow: 30
             // minutes gives kNow + 30 min, with no tolerance for the time the test itself takes.
             EXPECT_EQ(engine.state().session->request.until, kNow + std::chrono::minutes(30));
             EXPECT_EQ(engine.state().session->request.then, PowerAction::shutdown);
             EXPECT_EQ(notice.body, engine.state().session->summary(kNow));
           }},
      {.action = "stop-keep-awake",
       .parameters = {},
       .title = "Stop Keeping Computer Awake",
       .check =
           [&](const Notice& notice) {
             EXPECT_FALSE(engine.state().session);
             EXPECT_TRUE(notice.body.starts_with("Stopped keeping")) << notice.body;
           }},
      {.action = "awake-status",
       .parameters = {},
       .title = "What's Keeping My Computer Awake",
       .check =
           [&](const Notice& notice) {
             // The expected text is worked out afresh from the same mailbox, so it follows
             // whatever the earlier rows left there.
             EXPECT_EQ(notice.body, VelkActions::status(harness_.mailbox(), currentDate()).text);
           }},
      {.action = "schedule-power",
       .parameters = {{"action", BusValue{"s", std::string("shutdown")}},
                      {"when", BusValue{"s", std::string("1am")}}},
       .title = "Schedule Sleep or Shut Down",
       .check =
           [&](const Notice& notice) {
             ASSERT_TRUE(engine.upcoming());
             EXPECT_EQ(engine.upcoming()->action, PowerAction::shutdown);
             EXPECT_TRUE(notice.body.starts_with("Scheduled shutdown at ")) << notice.body;
           }},
  };
  // One call, then one wait: notices carry no link to their call, so only this strict alternation
  // pairs each with its row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    call(row.action, row.parameters);
    const Notice notice = nextNotice();
    EXPECT_EQ(notice.title, row.title);
    EXPECT_EQ(notice.icon, kIcon);
    row.check(notice);
  }
  EXPECT_TRUE(inboxEmpty());
}

TEST_F(DesktopActivationTest, AFailingActionNotifiesItsOwnMessageAndSchedulesNothing) {
  activation();
  // The text "soon" is a string, as the parameter requires, so the call is accepted and nothing is
  // thrown here. It fails later, when the action reads the time, and the error becomes the
  // notification's body.
  call("schedule-power",
       {{"action", BusValue{"s", std::string("shutdown")}}, {"when", BusValue{"s", std::string("soon")}}});
  const Notice notice = nextNotice();
  EXPECT_EQ(notice.title, "Schedule Sleep or Shut Down");
  EXPECT_EQ(notice.body, "Could not read time 'soon'. Use e.g. 23:30, in 45m, 2h.");
  EXPECT_FALSE(model_->engine().upcoming());
  EXPECT_TRUE(inboxEmpty());
}

TEST_F(DesktopActivationTest, RefusedCallsTellTheCallerAndRunNothing) {
  activation();
  struct Row {
    const char* action;
    BusDictionary parameters;
    const char* message;
  };
  // Both are turned down before anything is queued: the first for its type, as the string "30" is
  // not converted to the integer 30, the second for an unknown name.
  const std::vector<Row> rows = {
      {.action = "keep-awake",
       .parameters = {{"minutes", BusValue{"s", std::string("30")}}},
       .message = "The parameter \"minutes\" of keep-awake must be an integer, not \"30\"."},
      {.action = "nap",
       .parameters = {},
       .message =
           "There is no action \"nap\"; the actions are keep-awake, stop-keep-awake, schedule-power and "
           "awake-status."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    try {
      call(row.action, row.parameters);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
    }
  }
  // Without this wait the checks below could pass too early, while a wrongly accepted intent was
  // still on its way.
  activation_->waitForIntents();
  EXPECT_TRUE(notices().empty());
  EXPECT_FALSE(model_->engine().state().session);
  EXPECT_TRUE(inboxEmpty());
}

TEST_F(DesktopActivationTest, WithNoAppAnsweringTheClientsTimeOutIsNotified) {
  // A mailbox claimed as an app claims it (by this process) that nobody reads; the client's time-out
  // is short so the test need not wait ten seconds.
  const Mailbox silent{scratch_.path() / "silent"};
  // Kept in a variable so the lock is held to the end of the test; the case is an app that is
  // present but silent, not one that is absent.
  const std::optional<platform::FileLock> claim = silent.claimForApp();
  ASSERT_TRUE(claim);
  // Captures the mailbox by copy: the factory is handed to an object that lives until the fixture
  // is torn down, after this test's locals are gone.
  activation([silent] {
    return ActionRegistry(VelkActions::all(VelkClient(silent, std::chrono::milliseconds(300))));
  });
  call("keep-awake", {{"minutes", BusValue{"i", int64_t{30}}}});
  const Notice notice = nextNotice();
  EXPECT_EQ(notice.title, "Keep Computer Awake");
  EXPECT_EQ(notice.body, kTimeOut);
  // The command went to the silent mailbox, so the fixture's own engine must not have seen it.
  EXPECT_FALSE(model_->engine().state().session);
}

// Entries of a /proc/self folder: the process's threads or its open descriptors.
size_t countEntries(const char* folder) {
  // Listing /proc/self/fd also counts the descriptor the iterator itself holds. That adds one to
  // each count alike, so comparing two counts stays fair.
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(DesktopActivationTest, AFloodOfCallsIsServedByOneWorkerAndTheExcessRefusedAsBusy) {
  // Every intent waits for an app that never answers, so the worker stays busy and calls pile up.
  const Mailbox silent{scratch_.path() / "silent"};
  const std::optional<platform::FileLock> claim = silent.claimForApp();
  ASSERT_TRUE(claim);
  DesktopActivation& desktop = activation([silent] {
    return ActionRegistry(VelkActions::all(VelkClient(silent, std::chrono::milliseconds(100))));
  });
  call("stop-keep-awake");  // the worker runs from here on
  // Lets the first intent finish, so the baseline includes the worker's thread but not what that
  // intent opened only for its own run.
  desktop.waitForIntents();
  const size_t threadsBefore = countEntries("/proc/self/task");
  const size_t descriptorsBefore = countEntries("/proc/self/fd");

  // A connection of its own with its own event loop thread, so that many calls can be outstanding
  // at once; call() would wait for each reply in turn.
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus_.address());
  auto proxy =
      platform::busProxy(*connection, std::string(VelkInfo::appID), std::string(VelkInfo::busObjectPath));
  connection->enterEventLoopAsync();
  // Guards the counters and the error list, which the reply handlers change on the connection's
  // thread while this one reads them.
  std::mutex mutex;
  size_t accepted = 0;
  size_t busy = 0;
  std::vector<std::string> otherErrors;
  constexpr size_t kCalls = 1000;
  constexpr size_t kWave = 100;  // below the bus's own limit of calls waiting on one connection
  // Ten waves of 100 make the 1000 calls; each wave is fully answered before the next is sent,
  // which keeps the outstanding calls at 100 or fewer.
  for (size_t sent = 0; sent < kCalls; sent += kWave) {
    size_t answered = 0;
    for (size_t i = 0; i < kWave; ++i) {
      proxy->callMethodAsync("ActivateAction")
          .onInterface("org.freedesktop.Application")
          .withArguments(std::string("stop-keep-awake"), std::vector<sdbus::Variant>{},
                         std::map<std::string, sdbus::Variant>{})
          .uponReplyInvoke([&](platform::BusReplyError error) {
            std::lock_guard lock(mutex);
            ++answered;
            // No error means only that the intent was queued; it still ends in a time-out later.
            // The busy refusal is matched by name and text, and anything else is kept so that a
            // failure can show it.
            if (!error) {
              ++accepted;
            } else if (error->getName() == "org.freedesktop.DBus.Error.LimitsExceeded" &&
                       error->getMessage() ==
                           "Solvane is busy with earlier desktop actions. Try again in a moment.") {
              ++busy;
            } else {
              otherErrors.push_back(error->getName() + ": " + error->getMessage());
            }
          });
    }
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
          std::lock_guard lock(mutex);
          return answered == kWave;
        },
        std::chrono::seconds(30)));
  }
  // Stopping the loop first means no handler runs any more, so the counters can be read below
  // without the lock. The proxy goes before the connection it was made on, and both must be gone
  // before descriptors are compared with the baseline.
  connection->leaveEventLoop();
  proxy.reset();
  connection.reset();
  // front() is evaluated only if the check fails, and then the list has an entry.
  EXPECT_TRUE(otherErrors.empty()) << otherErrors.front();
  EXPECT_EQ(accepted + busy, kCalls);
  EXPECT_GT(busy, 0u);
  // The queue was empty at the start, so at least its full capacity gets in; more are accepted as
  // the worker finishes intents between calls.
  EXPECT_GE(accepted, DesktopActivation::maxWaitingIntents);

  // The accepted intents run one after another on the one worker; nothing piles up meanwhile. A bus
  // opener's helper thread may outlive its caller for a moment on a busy machine, hence the bounded
  // waits: a thread or descriptor per call would never come back down.
  EXPECT_LE(countEntries("/proc/self/task"), threadsBefore + 2);
  desktop.waitForIntents();
  EXPECT_TRUE(test_support::waitUntil([&] { return countEntries("/proc/self/task") <= threadsBefore; }))
      << countEntries("/proc/self/task") << " threads, " << threadsBefore << " before";
  EXPECT_TRUE(test_support::waitUntil([&] { return countEntries("/proc/self/fd") <= descriptorsBefore; }))
      << countEntries("/proc/self/fd") << " descriptors, " << descriptorsBefore << " before";
  // And the app still answers its mailbox.
  EXPECT_NO_THROW(call("awake-status"));
}

TEST_F(DesktopActivationTest, AMissingTimeIsAskedForAndTheTypedTextRuns) {
  DesktopActivation& desktop = activation();
  call("schedule-power", {{"action", BusValue{"s", std::string("shutdown")}}});
  // The call has already returned as accepted; the prompt is opened afterwards on the GUI thread,
  // so it appears only while events are processed.
  ASSERT_TRUE(test_support::waitUntil([&] {
    QCoreApplication::processEvents();
    return desktop.prompt() != nullptr;
  }));
  WhenPrompt* prompt = desktop.prompt();
  // The label follows the "action" parameter, here shutdown.
  EXPECT_EQ(prompt->findChild<QLabel*>("before")->text(), "Shut Down at");
  EXPECT_EQ(prompt->field()->placeholderText(), "23:30, 1am, 45m, 2h");
  EXPECT_FALSE(prompt->doneButton()->isEnabled()) << "nothing typed yet";
  prompt->field()->setText("  ");
  EXPECT_FALSE(prompt->doneButton()->isEnabled()) << "only blanks";

  prompt->field()->setText("45m");
  prompt->doneButton()->click();
  const Notice notice = nextNotice();
  EXPECT_EQ(notice.title, "Schedule Sleep or Shut Down");
  EXPECT_TRUE(notice.body.starts_with("Scheduled shutdown at ")) << notice.body;
  ASSERT_TRUE(model_->engine().upcoming());
  // The typed "45m" is taken as a delay from the harness's time, giving kNow + 45 min.
  EXPECT_EQ(model_->engine().upcoming()->at, kNow + std::chrono::minutes(45));
  // The prompt is dropped through the event loop, so events have to run before it can be seen to
  // be gone.
  test_support::settle();
  EXPECT_EQ(desktop.prompt(), nullptr);
}

TEST_F(DesktopActivationTest, WithoutADesktopAMissingTimeIsRefusedAndAGivenOneRuns) {
  DesktopActivation& desktop = activation([] { return VelkActions::registry(); }, false);
  try {
    // With no desktop the missing time is found while the caller still waits, so the refusal
    // reaches it as an error and not as a later notification.
    call("schedule-power", {{"action", BusValue{"s", std::string("shutdown")}}});
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "schedule-power needs the parameter \"when\" here: Solvane runs without a desktop and cannot "
              "ask for the time.");
  }
  // Gives a wrongly opened prompt the chance to appear before its absence is checked.
  test_support::settle();
  EXPECT_EQ(desktop.prompt(), nullptr);
  EXPECT_TRUE(inboxEmpty());

  call("schedule-power",
       {{"action", BusValue{"s", std::string("shutdown")}}, {"when", BusValue{"s", std::string("45m")}}});
  const Notice notice = nextNotice();
  EXPECT_TRUE(notice.body.starts_with("Scheduled shutdown at ")) << notice.body;
}

TEST_F(DesktopActivationTest, ACancelledPromptRunsNothing) {
  DesktopActivation& desktop = activation();
  struct Case {
    const char* name;
    std::function<void(WhenPrompt*)> dismiss;
  };
  const Case cases[] = {
      {.name = "Cancel", .dismiss = [](WhenPrompt* prompt) { prompt->cancelButton()->click(); }},
      {.name = "the window manager's close",
       .dismiss = [](WhenPrompt* prompt) { prompt->window()->close(); }},
  };
  // Both cases use the same DesktopActivation, so the second pass also shows that a dismissed
  // prompt can be opened again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As a launcher starts it: no parameters at all.
    desktop.activate("schedule-power", {});
    test_support::settle();
    ASSERT_NE(desktop.prompt(), nullptr);
    // With no "action" parameter the prompt falls back to sleep.
    EXPECT_EQ(desktop.prompt()->findChild<QLabel*>("before")->text(), "Sleep at");
    // A valid time is typed first, so that nothing being scheduled is due to the dismissal and not
    // to an empty field.
    desktop.prompt()->field()->setText("45m");
    c.dismiss(desktop.prompt());
    test_support::settle();
    EXPECT_EQ(desktop.prompt(), nullptr);
    desktop.waitForIntents();
    EXPECT_TRUE(notices().empty());
    EXPECT_FALSE(model_->engine().upcoming());
    EXPECT_TRUE(inboxEmpty());
  }
}

TEST_F(DesktopActivationTest, ALaunchersActivateShowsTheAppOnTheGuiThread) {
  DesktopActivation& desktop = activation();
  int shown = 0;
  desktop.setOnActivate([&] { ++shown; });
  // A second copy started from the app grid, or a launcher's click.
  platform::activate(std::string(VelkInfo::appID), std::string(VelkInfo::busObjectPath), bus_.address());
  // The handler runs when this thread processes events. The test is for exactly one: two
  // activations before a check would leave shown at 2 and the wait would run out.
  EXPECT_TRUE(test_support::waitUntil([&] {
    QCoreApplication::processEvents();
    return shown == 1;
  }));
  EXPECT_TRUE(notices().empty()) << "an activation runs no action";
}

}  // namespace
}  // namespace solvane
