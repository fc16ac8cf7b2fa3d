/*
 * Tests the countdown warning that comes up before a scheduled power action, and the ways out of
 * it. Time is a plain value: a test moves the harness's clock and calls tick() or refresh(), so
 * the countdown is never waited for. A tick announces the warning on the model, the WarningPanel
 * built on that model shows it, and a choice made there goes back to the engine's schedule. The
 * harness keeps what was performed in two lists, panelPerformed for the panel's button and
 * enginePerformed for the engine at its time. Closed panels may be deleted later, so settle() runs
 * before the remaining windows are counted.
 */
#include "app/panels/warning_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/tests/app_test_support.h"
#include "engine/clock_texts.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/wait_until.h"

namespace solvane {
namespace {

using std::chrono::seconds;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

// Looks through the top-level windows of the whole process, so a visible warning left by an
// earlier test or row counts too. Hidden ones still waiting for deletion don't.
int visibleWarnings() {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == "warningPanel" && window->isVisible()) ++count;
  }
  return count;
}

// Each test gets a fresh harness, model and panel. The panel listens to the model from the start,
// so a tick is enough to bring the warning up.
class WarningPanelTest : public ::testing::Test {
 protected:
  // A sleep scheduled 30 seconds ahead: the first tick warns about it.
  void scheduleAndWarn(PowerAction action = PowerAction::sleep) {
    // Thirty seconds lies within the last minute before the action, when the warning is due.
    model_->engine().schedule(action, kNow + seconds(30), kNow);
    model_->tick();
  }
  // Null while no warning is shown. Ask again after each step that may close or replace the
  // warning, as an earlier pointer may be dangling.
  WarningView* panel() { return warning_->panel(); }

  // The panel goes before the model it was built on. settle() comes last so that windows waiting
  // for deletion don't reach the next test.
  void TearDown() override {
    warning_.reset();
    model_.reset();
    settle();
  }

  // Members are initialised in the order they are declared: the harness makes the model and the
  // model is passed to the panel, so this order must stay.
  ModelHarness harness_;
  std::unique_ptr<AwakeModel> model_ = harness_.make();
  std::unique_ptr<WarningPanel> warning_ = std::make_unique<WarningPanel>(*model_);
};

TEST_F(WarningPanelTest, TheEngineWarningShowsTheCountdownAndBeeps) {
  scheduleAndWarn();
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->window()->isVisible());
  EXPECT_EQ(panel()->window()->windowTitle(), "Solvane");
  EXPECT_FALSE(panel()->window()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(panel()->window()->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt shows such a window without activating it, so the keyboard stays with the window in use.
  EXPECT_TRUE(panel()->window()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(harness_.beeps, 1);
  EXPECT_EQ(panel()->headline(), "Your computer will sleep in 30s.");
  EXPECT_EQ(panel()->nowButton()->text(), "Sleep Now");
  EXPECT_EQ(panel()->cancelButton()->text(), "Cancel");

  // Moving the clock changes nothing on screen by itself, so the update is called by hand: 30 - 25
  // leaves 5 seconds.
  harness_.clock = kNow + seconds(25);
  panel()->updateCountdown();
  EXPECT_EQ(panel()->headline(), "Your computer will sleep in 5s.");
  // One second past the time the countdown stays at 0s and doesn't turn negative.
  harness_.clock = kNow + seconds(31);
  panel()->updateCountdown();
  EXPECT_EQ(panel()->headline(), "Your computer will sleep in 0s.");
}

TEST_F(WarningPanelTest, IsAnUndecoratedPanelOfFixedSize) {
  scheduleAndWarn();
  ASSERT_NE(panel(), nullptr);
  QWidget* window = panel()->window();
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), QSize(400, 150));
  EXPECT_EQ(window->maximumSize(), QSize(400, 150));
}

TEST_F(WarningPanelTest, ACloseRequestFromOutsideCancels) {
  scheduleAndWarn();
  ASSERT_NE(panel(), nullptr);
  // What the window manager's close request comes to.
  panel()->window()->close();
  settle();
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  EXPECT_EQ(panel(), nullptr);
  // Ten seconds past the planned sleep: had the schedule survived the close, this tick would
  // perform it.
  harness_.clock = kNow + seconds(40);
  model_->tick();
  EXPECT_TRUE(harness_.enginePerformed.empty()) << "nothing is performed without a warning on screen";
}

TEST(WarningTextTest, ShutdownInVietnamese) {
  ModelHarness harness;
  auto model = harness.make({.vietnamese = true});
  {
    // The inner block destroys the panel before the model is reset below.
    WarningPanel warning(*model);
    // show() is called directly, so nothing is scheduled in the engine. Sixty seconds are written
    // as 1m, not 60s.
    warning.show(PowerAction::shutdown, kNow + seconds(60));
    ASSERT_NE(warning.panel(), nullptr);
    EXPECT_EQ(warning.panel()->headline(), "Máy sẽ tắt sau 1m.");
    EXPECT_EQ(warning.panel()->nowButton()->text(), "Tắt ngay");
    EXPECT_EQ(warning.panel()->cancelButton()->text(), "Huỷ");
  }
  model.reset();
  settle();
}

TEST_F(WarningPanelTest, SleepNowCancelsThenPerformsTheEnginesUpcomingAction) {
  scheduleAndWarn();
  ASSERT_NE(panel(), nullptr);
  panel()->nowButton()->click();
  // The schedule has to go along with the click; left in place, the engine would put the computer
  // to sleep a second time at the planned moment.
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  EXPECT_EQ(harness_.panelPerformed, std::vector<PowerAction>{PowerAction::sleep});
  EXPECT_TRUE(harness_.enginePerformed.empty());
  // The cancel refreshed the model, which closed the warning.
  EXPECT_EQ(panel(), nullptr);
  settle();
  EXPECT_EQ(visibleWarnings(), 0);
}

// A panel left over from an action that is no longer upcoming (shown here without the engine's
// refresh) acts on nothing: each of its ways out only closes it, and what is upcoming now survives.
TEST_F(WarningPanelTest, AStalePanelsButtonsOnlyCloseIt) {
  enum class Way { now, cancel, closeRequest };
  struct Case {
    const char* label;
    Way way;
    // What the engine has scheduled when the panel is used, and what it must still have
    // afterwards.
    std::optional<PowerSchedule> upcoming;
  };
  const std::vector<Case> cases{
      {"Now with nothing upcoming", Way::now, std::nullopt},
      {"Now with another action upcoming", Way::now,
       PowerSchedule{PowerAction::shutdown, kNow + seconds(30)}},
      {"Now with the same action at another time", Way::now,
       PowerSchedule{PowerAction::sleep, kNow + seconds(45)}},
      {"Cancel with another action upcoming", Way::cancel,
       PowerSchedule{PowerAction::shutdown, kNow + seconds(30)}},
      {"a close request with the same action later", Way::closeRequest,
       PowerSchedule{PowerAction::sleep, kNow + std::chrono::hours(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ModelHarness harness;
    auto model = harness.make();
    WarningPanel warning(*model);
    // No tick follows, and the panel is shown by hand for a sleep in 30 seconds, so panel and
    // engine disagree. In the third row both say sleep but at 30 and 45 seconds: action and time
    // must both match before the panel may act.
    if (c.upcoming) model->engine().schedule(c.upcoming->action, c.upcoming->at, kNow);
    warning.show(PowerAction::sleep, kNow + seconds(30));
    WarningView* view = warning.panel();
    ASSERT_NE(view, nullptr);
    switch (c.way) {
      case Way::now:
        view->nowButton()->click();
        break;
      case Way::cancel:
        view->cancelButton()->click();
        break;
      case Way::closeRequest:
        view->window()->close();
        break;
    }
    settle();
    EXPECT_EQ(warning.panel(), nullptr);
    EXPECT_EQ(visibleWarnings(), 0);
    EXPECT_TRUE(harness.panelPerformed.empty());
    // Also covers the row with nothing scheduled, where both sides are empty.
    EXPECT_EQ(model->engine().upcoming(), c.upcoming);
    model.reset();
    settle();
  }
}

// The warning belongs to what it announced: once that is replaced, cancelled or more than a minute
// away, the panel goes at once, also when the new action is still far off.
TEST_F(WarningPanelTest, ClosesWhenItsActionIsNoLongerUpcoming) {
  struct Case {
    const char* label;
    // Takes the clock by reference so that a case can move time as well as change the schedule.
    std::function<void(AwakeModel&, Date&)> change;
  };
  const std::vector<Case> cases{
      {"replaced by a later schedule",
       [](AwakeModel& model, Date&) {
         model.engine().schedule(PowerAction::sleep, kNow + std::chrono::hours(2), kNow);
       }},
      {"replaced by another action at the same time",
       [](AwakeModel& model, Date&) {
         model.engine().schedule(PowerAction::shutdown, kNow + seconds(30), kNow);
       }},
      {"cancelled from elsewhere", [](AwakeModel& model, Date&) { model.engine().cancelSchedule(); }},
      {"the clock went back by more than a minute",
       [](AwakeModel& model, Date& clock) {
         // The sleep is at 30 seconds past kNow, so from 40 seconds before kNow it is 70 seconds
         // away, more than the minute a warning covers. refresh() makes the model look at the
         // clock again.
         clock = kNow - seconds(40);
         model.refresh();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ModelHarness harness;
    auto model = harness.make();
    WarningPanel warning(*model);
    model->engine().schedule(PowerAction::sleep, kNow + seconds(30), kNow);
    model->tick();
    ASSERT_NE(warning.panel(), nullptr);
    c.change(*model, harness.clock);
    // No tick has run since the change, so even the shutdown 30 seconds away is not announced yet.
    EXPECT_EQ(model->announcedWarning(), std::nullopt);
    // Checked before settle(): the panel is given up during the change itself, and settle() is
    // left with the deletion of its window.
    EXPECT_EQ(warning.panel(), nullptr);
    settle();
    EXPECT_EQ(visibleWarnings(), 0);
    model.reset();
    settle();
  }
}

// The reported case: a schedule a minute off is replaced by one two hours off; no panel is left
// counting down, and nothing the user can still reach cancels the new schedule.
TEST_F(WarningPanelTest, AReplacedScheduleSurvivesTheOldWarning) {
  scheduleAndWarn();
  // Becomes null once the view is deleted, so the test can hold on to it across the replacement.
  QPointer<WarningView> old = panel();
  ASSERT_FALSE(old.isNull());
  const PowerSchedule later{PowerAction::sleep, kNow + std::chrono::hours(2)};
  model_->engine().schedule(later.action, later.at, kNow);
  // The view may already be deleted here. If it still exists, its Cancel is pressed as a user
  // could, and the new schedule must survive that.
  if (old) old->cancelButton()->click();
  settle();
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(visibleWarnings(), 0);
  // Past the old time of 30 seconds and far from the new one at two hours, so this tick must
  // neither warn nor perform.
  harness_.clock = kNow + seconds(60);
  model_->tick();
  EXPECT_EQ(panel(), nullptr);
  EXPECT_EQ(model_->engine().upcoming(), later);
  EXPECT_TRUE(harness_.enginePerformed.empty());
}

TEST_F(WarningPanelTest, AFailedSleepNowIsToldLikeAScheduledOne) {
  // Makes the action behind the panel's button fail; the attempt is still recorded in
  // panelPerformed.
  harness_.panelExecutorFails = true;
  scheduleAndWarn();
  // An exception must not leave the click handler, as Qt doesn't support exceptions passing
  // through its event handling. The failure is told through the state and a notice instead.
  EXPECT_NO_THROW(panel()->nowButton()->click());
  EXPECT_EQ(harness_.panelPerformed, std::vector<PowerAction>{PowerAction::sleep});
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  // Built with kNow because the clock hasn't moved when the button is clicked. The same sentence
  // is expected in the engine's state and in the one notice.
  const std::string sentence =
      "The sleep at " + ClockTexts::shortTime(kNow) + " did not happen: /usr/bin/systemctl failed (1).";
  EXPECT_EQ(model_->engine().state().powerFailed, sentence);
  ASSERT_EQ(harness_.notices.size(), 1u);
  EXPECT_EQ(harness_.notices[0].body, sentence);
}

// Only a shutdown through a desktop session manager asks apps to save; a sleep keeps them open.
TEST(WarningTextTest, TheSavingNoteOnlyWhereAppsAreAsked) {
  struct Case {
    PowerAction action;
    bool asksApps;
    std::string note;  // empty: none
  };
  const Case cases[] = {
      {.action = PowerAction::sleep, .asksApps = true, .note = ""},
      {.action = PowerAction::shutdown,
       .asksApps = true,
       .note = "Apps are asked to save your documents first."},
      {.action = PowerAction::shutdown, .asksApps = false, .note = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << power_action::rawValue(c.action) << ", asks apps " << c.asksApps);
    ModelHarness harness;
    harness.shutdownAsksApps = c.asksApps;
    auto model = harness.make();
    {
      WarningPanel warning(*model);
      warning.show(c.action, kNow + seconds(49));
      ASSERT_NE(warning.panel(), nullptr);
      // A missing label is read as an empty text, so the rows can say "no note" with "".
      auto* note = warning.panel()->findChild<QLabel*>(QStringLiteral("note"));
      EXPECT_EQ(note ? note->text().toStdString() : "", c.note);
      // Where no note is due, the other labels are searched too, so the promise can't turn up
      // elsewhere in the panel.
      for (QLabel* label : warning.panel()->findChildren<QLabel*>())
        if (c.note.empty()) EXPECT_FALSE(label->text().contains(QStringLiteral("save")));
    }
    model.reset();
    settle();
  }
}

TEST_F(WarningPanelTest, CancelOnlyCancels) {
  scheduleAndWarn(PowerAction::shutdown);
  panel()->cancelButton()->click();
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  // Together with the empty schedule this tells Cancel from the other button, which also removes
  // the schedule but performs the action.
  EXPECT_TRUE(harness_.panelPerformed.empty());
  EXPECT_EQ(panel(), nullptr);
}

TEST_F(WarningPanelTest, EscapeChoosesCancel) {
  scheduleAndWarn();
  QShortcut* escape = nullptr;
  // The panel is shown without being activated, so a simulated key press might not reach it. The
  // test finds the Escape shortcut and emits its signal, which runs the connected handler without
  // focus.
  for (QShortcut* shortcut : panel()->window()->findChildren<QShortcut*>()) {
    if (shortcut->key() == QKeySequence(Qt::Key_Escape)) escape = shortcut;
  }
  ASSERT_NE(escape, nullptr);
  emit escape->activated();
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  EXPECT_TRUE(harness_.panelPerformed.empty());
}

TEST_F(WarningPanelTest, ClosesAtTheNextRefreshWithNothingUpcoming) {
  scheduleAndWarn();
  // Still something upcoming: the warning stays.
  model_->refresh();
  ASSERT_NE(panel(), nullptr);
  // Performed by the engine at its time: nothing upcoming afterwards.
  harness_.clock = kNow + seconds(30);
  // The clock stands exactly at the planned time, which is enough for the engine to perform the
  // action.
  model_->tick();
  EXPECT_EQ(harness_.enginePerformed, std::vector<PowerAction>{PowerAction::sleep});
  EXPECT_EQ(panel(), nullptr);
  settle();
  EXPECT_EQ(visibleWarnings(), 0);
}

TEST_F(WarningPanelTest, TwoWarningsLeaveOne) {
  scheduleAndWarn();
  // Scheduling replaces the sleep, as the engine holds one upcoming action. The new one is 50
  // seconds away, so the next tick warns again, which makes the second beep.
  model_->engine().schedule(PowerAction::shutdown, kNow + seconds(50), kNow);
  model_->tick();
  settle();
  EXPECT_EQ(visibleWarnings(), 1);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->action(), PowerAction::shutdown);
  EXPECT_EQ(harness_.beeps, 2);
}

// The model's warning stands until withdrawn, so a panel made after it was announced (the app's start)
// still shows it.
TEST_F(WarningPanelTest, APanelMadeLaterShowsTheStandingWarning) {
  scheduleAndWarn();
  // Destroying the panel closes its window but doesn't withdraw the warning, which belongs to the
  // model.
  warning_.reset();
  settle();
  EXPECT_EQ(visibleWarnings(), 0);
  ASSERT_NE(model_->announcedWarning(), std::nullopt);
  // No tick or refresh follows, so the constructor itself must pick up the standing warning.
  warning_ = std::make_unique<WarningPanel>(*model_);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->action(), PowerAction::sleep);
  EXPECT_EQ(panel()->at(), kNow + seconds(30));
}

// Where a compositor may hide the panel, the warning also goes out as a notification.
TEST_F(WarningPanelTest, ANotificationSaysItWhereThePanelMayBeHidden) {
  struct Case {
    const char* label;
    bool notifies;
  };
  for (const Case c : {Case{"X11 or Xwayland", false}, Case{"native Wayland", true}}) {
    SCOPED_TRACE(c.label);
    std::vector<platform::DesktopNotification> sent;
    WarningAttention attention{.wayland = true, .icon = "file:///icon.png"};
    // Both rows set wayland to true; what decides whether a notification goes out is whether a
    // notify function is given.
    if (c.notifies) attention.notify = [&](const platform::DesktopNotification& n) { sent.push_back(n); };
    warning_ = std::make_unique<WarningPanel>(*model_, attention);
    warning_->show(PowerAction::shutdown, kNow + seconds(40));
    ASSERT_NE(panel(), nullptr);
    if (!c.notifies) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identifier, "warning");
    EXPECT_EQ(sent[0].title, "Solvane");
    // The same sentence as the panel's headline, with the 40 seconds left when it was sent.
    EXPECT_EQ(sent[0].body, "Your computer will shut down in 40s.");
    EXPECT_EQ(sent[0].icon, "file:///icon.png");
    ASSERT_EQ(sent[0].actions.size(), 2u);
    // The button for acting at once comes first and Cancel second, as the notification lists them.
    EXPECT_EQ(sent[0].actions[0].label, "Shut Down Now");
    EXPECT_EQ(sent[0].actions[1].label, "Cancel");
  }
}

// The notification's buttons act as the panel's, from the bus's thread, and only on the action the
// warning announced.
TEST_F(WarningPanelTest, TheNotificationsButtonsActAsThePanels) {
  struct Case {
    const char* label;
    // The key a notification service sends back for the chosen button; "default" stands for a
    // click on the notification itself.
    const char* key;
    bool replacedFirst;  // another action took the announced one's place before the click
    std::optional<PowerSchedule> upcomingAfter;
    std::vector<PowerAction> performed;
  };
  // The two actions are both less than a minute away, so each of them gets a warning at its tick.
  const PowerSchedule announced{PowerAction::sleep, kNow + seconds(30)};
  const PowerSchedule replacement{PowerAction::shutdown, kNow + seconds(50)};
  // A click on the body leaves the sleep scheduled and performs nothing. Cancel on the replaced
  // warning leaves the shutdown at 50 seconds in place, as it was not the action announced.
  for (const Case& c : {Case{"Cancel", "cancel", false, std::nullopt, {}},
                        Case{"Sleep Now", "now", false, std::nullopt, {PowerAction::sleep}},
                        Case{"the notification's body", "default", false, announced, {}},
                        Case{"Cancel on a replaced warning", "cancel", true, replacement, {}}}) {
    SCOPED_TRACE(c.label);
    ModelHarness harness;
    auto model = harness.make();
    std::vector<platform::DesktopNotification> sent;
    WarningPanel warning(
        *model,
        {.notify = [&](const platform::DesktopNotification& n) { sent.push_back(n); }, .icon = "icon"});
    model->engine().schedule(announced.action, announced.at, kNow);
    model->tick();
    ASSERT_EQ(sent.size(), 1u);
    // The tick announces the shutdown with a notification of its own; sent[0] is still the one for
    // the sleep, so the click below comes from the old one.
    if (c.replacedFirst) {
      model->engine().schedule(replacement.action, replacement.at, kNow);
      model->tick();
    }
    // The thread is joined before settle(), so whatever the click hands over to this thread is
    // already waiting when settle() runs.
    std::thread bus([&] { sent[0].onAction(c.key); });
    bus.join();
    settle();
    EXPECT_EQ(model->engine().upcoming(), c.upcomingAfter);
    EXPECT_EQ(harness.panelPerformed, c.performed);
    model.reset();
    settle();
  }
}

// With a notification service stand-in that shows buttons, on a bus of the test's own: "Cancel" on
// the warning's notification cancels the sleep.
TEST_F(WarningPanelTest, CancelOnTheServicesNotificationCancelsTheSleep) {
  // The private bus needs this program, so the test is skipped where it isn't installed.
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  // "actions" among the capabilities is how a notification service says that it shows buttons.
  test_support::DBusMock service(bus, "notification_daemon", "org.freedesktop.Notifications",
                                 R"({"capabilities": "body actions"})");
  // Uses the private bus's address, so nothing appears on the desktop of whoever runs the test.
  platform::SessionBusNotifications notifications(bus.address());
  // The number the service gave the notification, or empty if it wasn't shown. The signal below
  // must carry it to be matched with this warning.
  std::optional<uint32_t> shown;
  warning_ = std::make_unique<WarningPanel>(
      *model_, WarningAttention{
                   .notify = [&](const platform::DesktopNotification& n) { shown = notifications.show(n); }});
  scheduleAndWarn();
  ASSERT_TRUE(shown.has_value());

  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy =
      platform::busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  // Asks the mock to send the signal a real service sends when a button is pressed. "us" is the
  // D-Bus signature for an unsigned 32-bit number and a string: the notification's number and the
  // button's key.
  proxy->callMethod("EmitSignal")
      .onInterface("org.freedesktop.DBus.Mock")
      .withArguments(
          std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"), std::string("us"),
          std::vector<sdbus::Variant>{sdbus::Variant(*shown), sdbus::Variant(std::string("cancel"))});
  // The signal takes its own time over the bus, so the schedule is polled, and settle() runs in
  // each round so that work handed to this thread gets done.
  EXPECT_TRUE(test_support::waitUntil([&] {
    settle();
    return !model_->engine().upcoming().has_value();
  }));
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(harness_.panelPerformed.empty());
}

}  // namespace
}  // namespace solvane
