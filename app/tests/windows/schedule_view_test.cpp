/*
 * Drives a ScheduleView inside an AppWindow the way a person would, by typing, tabbing, clicking
 * and pressing Return or Escape. A save either puts a PowerSchedule into the model's engine and
 * closes the window, or leaves the window open with the reason in a banner and the engine
 * untouched. Expected times are counted from the harness's kNow. Once the window has closed, a
 * view pointer taken earlier must not be used, so the checks after a close go through the slot and
 * the model.
 */
#include "app/windows/schedule_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/tests/app_test_support.h"
#include "app/tray/menu_bar_extra.h"
#include "app/windows/app_window.h"
#include "interface/fenn_banner.h"

namespace solvane {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

// Gives each test its own model and window slot. The members depend on one another from top to
// bottom: the model is made from the harness, and the slot's factory uses the model. They are
// destroyed in the opposite order, so an open window goes before the model it refers to.
class ScheduleViewTest : public ::testing::Test {
 protected:
  // Runs after the test body but before the members are destroyed, so the model and the slot still
  // exist.
  void TearDown() override { settle(); }

  ScheduleView* open() {
    // The cast holds because the factory of window_ makes nothing but ScheduleViews.
    auto* view = static_cast<ScheduleView*>(window_.open());
    // Only an EXPECT is possible here, since ASSERT macros need a function that returns void; a
    // window that never becomes active is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view));
    return view;
  }

  ModelHarness harness_;
  std::unique_ptr<AwakeModel> model_ = harness_.make();
  // The factory runs at open(), not here, and reads model_ at that moment.
  AppWindow window_{[this] { return new ScheduleView(*model_); }};
};

TEST_F(ScheduleViewTest, SavePaths) {
  enum class Press { returnInField, scheduleButton };
  // `error` decides which outcome is checked, and `scheduled` is looked at only when there is no
  // error. `typed` serves twice: as the input and, after a refusal, as the exact text that must
  // still be in the field.
  struct Case {
    const char* label;
    bool vietnamese = false;
    bool shutDown = false;
    const char* typed;
    Press press = Press::returnInField;
    std::optional<std::string> error = std::nullopt;  // none: scheduled and closed
    std::optional<PowerSchedule> scheduled = std::nullopt;
  };
  // Blanks around the text are ignored when it is read but kept when it is quoted: " 2h" schedules
  // at kNow plus two hours, while " soon-ish " comes back in the message with both its blanks. The
  // Vietnamese cases show that only the view's own message is translated; a refusal from the
  // engine passes through unchanged.
  const std::vector<Case> cases{
      {.label = "empty field: Return still saves and quotes nothing",
       .typed = "",
       .error = "Couldn't read “”. Try 23:30, 1am, 45m or 2h."},
      {.label = "blanks are text: the button saves and quotes them as typed",
       .typed = "   ",
       .press = Press::scheduleButton,
       .error = "Couldn't read “   ”. Try 23:30, 1am, 45m or 2h."},
      {.label = "unreadable text quoted untrimmed",
       .typed = " soon-ish ",
       .error = "Couldn't read “ soon-ish ”. Try 23:30, 1am, 45m or 2h."},
      {.label = "unreadable text, in Vietnamese",
       .vietnamese = true,
       .typed = "sớm",
       .error = "Không hiểu “sớm”. Thử 23:30, 1am, 45m hoặc 2h."},
      // Midnight today has passed in every time zone (or is now, at the very turn of the day).
      {.label = "the engine's refusal in its own words",
       .typed = "00:00 today",
       .error = "That time is in the past."},
      {.label = "the engine's refusal stays English in Vietnamese",
       .vietnamese = true,
       .typed = "midnight today",
       .press = Press::scheduleButton,
       .error = "That time is in the past."},
      {.label = "45m with Sleep schedules a sleep and closes",
       .typed = "45m",
       .scheduled = PowerSchedule{PowerAction::sleep, kNow + minutes(45)}},
      {.label = "2h with Shut Down, by the button",
       .shutDown = true,
       .typed = " 2h",
       .press = Press::scheduleButton,
       .scheduled = PowerSchedule{PowerAction::shutdown, kNow + hours(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case has its own harness, not the fixture's: the language is chosen when the model is
    // made, and a schedule left by one case must not show up in the next.
    ModelHarness harness;
    auto model = harness.make({.vietnamese = c.vietnamese});
    AppWindow slot([&] { return new ScheduleView(*model); });
    auto* view = static_cast<ScheduleView*>(slot.open());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    // Sleep is the choice a new view starts with, so only the shutdown case needs a click.
    if (c.shutDown) view->shutDownButton()->click();
    view->whenField()->setFocus();
    view->whenField()->insert(QString::fromUtf8(c.typed));  // as typed or pasted
    // The button goes by the raw length, not the trimmed one: "" leaves it disabled, three blanks
    // enable it. That is why the empty case has to save with Return.
    EXPECT_EQ(view->scheduleButton()->isEnabled(), std::string(c.typed).size() > 0);
    if (c.press == Press::returnInField) {
      QTest::keyClick(view->whenField(), Qt::Key_Return);
    } else {
      QTest::mouseClick(view->scheduleButton(), Qt::LeftButton);
    }
    // A button's shortcut clicks it a moment later, as the press is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !slot.window() || view->error(); }));
    // The wait above ends on either outcome and asks the slot first, so that the view is not read
    // once its window is gone. The success branch below keeps to the same rule and uses only the
    // slot and the model.
    if (c.error) {
      ASSERT_NE(slot.window(), nullptr) << "the window stays open";
      EXPECT_EQ(view->error(), c.error);
      ASSERT_NE(view->banner(), nullptr);
      EXPECT_EQ(view->banner()->kind(), FennStatusKind::error);
      EXPECT_EQ(model->engine().state().schedule, std::nullopt) << "nothing reaches the engine";
      // A refused text stays as typed, so it can be corrected instead of entered again.
      EXPECT_EQ(view->whenField()->text().toStdString(), c.typed);
    } else {
      EXPECT_EQ(slot.window(), nullptr) << "a success closes the window";
      EXPECT_EQ(model->engine().state().schedule, c.scheduled);
    }
  }
}

TEST_F(ScheduleViewTest, TheBannerShowsTheLatestFailureOnly) {
  ScheduleView* view = open();
  EXPECT_EQ(view->banner(), nullptr);
  EXPECT_EQ(view->width(), ScheduleView::fixedWidth);
  // Taken before the first failure, as the measure for how much the banner adds.
  const int plainHeight = view->height();

  view->whenField()->setText("later");
  // Calls save() directly, because the ways of pressing it are covered by SavePaths.
  view->save();
  ASSERT_NE(view->banner(), nullptr);
  EXPECT_GT(view->height(), plainHeight);  // the window grows to show it
  EXPECT_EQ(view->width(), ScheduleView::fixedWidth);

  // Fails for another reason than "later" did: this text can be read but the engine refuses it, so
  // the banner's words have to change.
  view->whenField()->setText("00:00 today");
  view->save();
  settle();
  // Counts banners among all descendants, because view->banner() alone would not reveal an older
  // one left beside the new.
  int banners = 0;
  for (QWidget* child : view->findChildren<QWidget*>())
    banners += dynamic_cast<FennBanner*>(child) != nullptr;
  EXPECT_EQ(banners, 1);
  EXPECT_EQ(view->error(), "That time is in the past.");
  EXPECT_TRUE(view->banner()->accessibleName().contains("That time is in the past."));
}

TEST_F(ScheduleViewTest, EscapeCancelsAndEachOpeningStartsOnSleep) {
  ScheduleView* view = open();
  EXPECT_EQ(view->action(), PowerAction::sleep);
  EXPECT_TRUE(view->sleepButton()->isChecked());
  view->shutDownButton()->click();
  EXPECT_EQ(view->action(), PowerAction::shutdown);
  EXPECT_FALSE(view->sleepButton()->isChecked());
  view->whenField()->setFocus();
  QTest::keyClicks(view->whenField(), "45m");
  QTest::keyClick(view->whenField(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.window(); }));
  // The field held a valid "45m" and Shut Down was chosen, so an empty schedule here means that
  // Escape dropped the input rather than saved it.
  EXPECT_EQ(model_->engine().state().schedule, std::nullopt);

  // The first view went with its window, so the pointer is taken anew. The defaults must be back:
  // Sleep instead of Shut Down, and an empty field instead of "45m".
  view = open();
  EXPECT_EQ(view->action(), PowerAction::sleep);
  EXPECT_TRUE(view->whenField()->text().isEmpty());
  EXPECT_FALSE(view->scheduleButton()->isEnabled());
  view->cancelButton()->click();
  settle();
  EXPECT_EQ(window_.window(), nullptr);
}

TEST_F(ScheduleViewTest, ReturnOutsideTheFieldSchedulesOnlyWhenTheButtonIsEnabled) {
  ScheduleView* view = open();
  view->sleepButton()->setFocus();
  // The field is empty, so the Schedule button is disabled and its Return shortcut must do
  // nothing.
  QTest::keyClick(view->sleepButton(), Qt::Key_Return);
  QTest::qWait(300);  // longer than a shortcut's click takes
  ASSERT_NE(window_.window(), nullptr);
  // No error either, unlike Return inside the empty field, which does save and reports that it
  // couldn't read “”.
  EXPECT_EQ(view->error(), std::nullopt);

  view->whenField()->setText("1h");
  // Shut Down gets the focus but no click, so it is not chosen.
  view->shutDownButton()->setFocus();
  QTest::keyClick(view->shutDownButton(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.window(); }));
  // Return meant "schedule", not "press the focused button": the result is Sleep, one hour after
  // kNow, although Shut Down had the focus.
  EXPECT_EQ(model_->engine().state().schedule, (PowerSchedule{PowerAction::sleep, kNow + hours(1)}));
}

TEST_F(ScheduleViewTest, ASuccessShowsTheUpcomingLineAndTheCancelEntryInTheMenu) {
  // Built before anything is scheduled, so its menu has to pick up the change by following the
  // model.
  MenuBarExtra extra(*model_, harness_.host, MenuPlatform{});
  ScheduleView* view = open();
  view->whenField()->setText("45m");
  view->save();
  settle();
  // Has to stop the test when empty, because the loop below dereferences the line.
  ASSERT_TRUE(model_->upcomingLine());
  bool upcomingRow = false;
  bool cancelEntry = false;
  for (QAction* action : extra.menu().actions()) {
    upcomingRow = upcomingRow || action->text().toStdString() == *model_->upcomingLine();
    cancelEntry = cancelEntry || action->text() == "Cancel Scheduled Sleep";
  }
  EXPECT_TRUE(upcomingRow);
  EXPECT_TRUE(cancelEntry);
}

// Typing goes to the field at once, from the menu and when the open window is asked for again, and
// Tab reaches every control in the order they are seen.
TEST_F(ScheduleViewTest, OpenedFromTheMenuItTakesTypingAtOnce) {
  MenuPlatform platform;
  // Stands in for the app's own wiring: the menu entry asks the slot, which opens the window or
  // returns the open one.
  platform.openSchedule = [this] { window_.open(); };
  MenuBarExtra extra(*model_, harness_.host, std::move(platform));
  QAction* entry = nullptr;
  for (QAction* action : extra.menu().actions()) {
    if (action->text() == "Schedule Sleep or Shut Down…") entry = action;
  }
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  // Asks with window() rather than open(), so the view can only have come from triggering the
  // entry.
  auto* view = static_cast<ScheduleView*>(window_.window());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  EXPECT_EQ(QApplication::focusWidget(), view->whenField());

  // With a null widget QTest sends the keys to whatever has the focus, so the text arrives in the
  // field only if opening the window put the focus there. The cast picks the QWidget overload.
  QTest::keyClicks(static_cast<QWidget*>(nullptr), "45m");
  std::vector<QWidget*> order;
  // Five presses for five controls: the walk starts in the field, so the fifth press has to wrap
  // round to it again.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  const std::vector<QWidget*> expected{view->cancelButton(), view->scheduleButton(), view->sleepButton(),
                                       view->shutDownButton(), view->whenField()};
  EXPECT_EQ(order, expected);

  // Asked for again while open, with the focus elsewhere: back in the field.
  view->shutDownButton()->setFocus();
  entry->trigger();
  // The same window as before, not a second one, so the text typed earlier is still in it.
  EXPECT_EQ(window_.window(), view);
  EXPECT_EQ(QApplication::focusWidget(), view->whenField());

  // The field still holds the "45m" typed at the start, and Shut Down was only focused, so this
  // schedules Sleep at kNow plus 45 minutes.
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.window(); }));
  EXPECT_EQ(model_->engine().state().schedule, (PowerSchedule{PowerAction::sleep, kNow + minutes(45)}));
}

}  // namespace
}  // namespace solvane
