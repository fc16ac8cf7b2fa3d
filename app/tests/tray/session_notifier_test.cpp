// The session notifications where no tray shows the icon.
#include "app/tray/session_notifier.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/awake_model.h"
#include "app/tests/app_test_support.h"
#include "engine/clock_texts.h"
#include "platform/testing/fake_desktop_notifications.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

// Every case takes one session through a start, a display change and a stop. Where neither flag is
// set, exactly two notices may arrive, so the display change in the middle must add none; in the
// other two cases the list must stay empty.
TEST(SessionNotifierTest, StartAndEndNotifyOnlyWithoutATrayNorADesktopActionEachReplacingTheLast) {
  struct Case {
    const char* label;
    bool tray;
    bool desktopAction;  // performing the change, with a notification of its own
  };
  for (const Case& c : {Case{"without a tray", false, false}, Case{"with a tray", true, false},
                        Case{"a desktop action's change", false, true}}) {
    SCOPED_TRACE(c.label);
    ModelHarness harness;
    auto model = harness.make();
    test_support::FakeDesktopNotifications notifications;
    SessionNotifier notifier(*model, notifications, "icon", [tray = c.tray] { return tray; });
    // The lambda holds a reference to the loop's case, which outlives the notifier because both
    // last until the end of the loop body.
    notifier.setAnsweredElsewhere([&c] { return c.desktopAction; });
    model->start({.duration = std::chrono::minutes(30)});
    settle();
    model->setKeepDisplayOn(true);  // a change that is neither start nor end
    settle();
    model->engine().stop(StopReason::userStopped(), model->now());
    settle();
    // The list is read only once the notifier has finished its work. Read too early, it could be
    // empty for that reason alone, and the two silent cases would pass without proving anything.
    notifier.waitForDone();
    const auto sent = notifications.delivered();
    if (c.tray || c.desktopAction) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    // An assertion that ends the test, since the lines below index both notices.
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].title, "Solvane");
    // Only the beginning is compared, because the rest is a time that depends on when the test
    // runs.
    EXPECT_TRUE(sent[0].body.starts_with("Keeping the computer awake until ")) << sent[0].body;
    // Zero means that the notice replaces none; the end notice then names id 1, the one the start
    // notice was given.
    EXPECT_EQ(sent[0].replaces, 0U);
    EXPECT_EQ(sent[1].body, "Stopped keeping the computer awake.");
    EXPECT_EQ(sent[1].replaces, 1U) << "the end replaces the start's notification";
  }
}

// The start notice's "Stop Keeping Awake" stops the session it announced, clicked on the bus's thread;
// a session that replaced that one keeps running.
TEST(SessionNotifierTest, TheStartNoticesButtonStopsTheSessionItAnnounced) {
  // The first run clicks while the announced session is still on; the second starts a 60-minute
  // session before clicking the 30-minute one's button.
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced since" : "still running");
    ModelHarness harness;
    auto model = harness.make();
    test_support::FakeDesktopNotifications notifications;
    SessionNotifier notifier(*model, notifications, "icon", [] { return false; });
    model->start({.duration = std::chrono::minutes(30)});
    settle();
    notifier.waitForDone();
    // This copy is taken before a second session can start, so the click below goes to the first
    // notice's action in both runs.
    const auto sent = notifications.delivered();
    ASSERT_EQ(sent.size(), 1U);
    ASSERT_EQ(sent[0].actions.size(), 1U);
    EXPECT_EQ(sent[0].actions[0].label, "Stop Keeping Awake");
    if (replaced) {
      model->start({.duration = std::chrono::minutes(60)});
      settle();
    }
    // The click comes from another thread, as it would from a bus. The join makes sure the
    // callback has returned, and the settle after it lets the model's own thread act on the
    // request before its state is read.
    std::thread bus([&] { sent[0].onAction(sent[0].actions[0].key); });
    bus.join();
    settle();
    // Awake is expected exactly when the session was replaced: the old button must not stop its
    // successor.
    EXPECT_EQ(model->isAwake(), replaced);
    notifier.waitForDone();
    // This matters only in the run where the session ended; in the replaced run the latest notice
    // may belong to a session still running and may keep its button.
    EXPECT_TRUE(notifications.delivered().back().actions.empty() || replaced)
        << "the end notice has no button";
  }
}

// One sentence per way a session ends, in both languages; the notice and the menu's row agree.
TEST(SessionNotifierTest, EndTextsAreWholeSentencesInBothLanguages) {
  const Date at = *parseISODate("2025-06-18T19:55:00Z");
  // The expected time goes through the same formatter as the clock texts, so the rows are not tied
  // to one written form of 19:55 UTC.
  const std::string time = ClockTexts::shortTime(at);
  struct Case {
    LastEnd end;
    std::string notice[2];  // English, Vietnamese
    std::string row[2];
  };
  const Case cases[] = {
      {.end = {at, StopReason::userStopped()},
       .notice = {"Stopped keeping the computer awake.", "Đã thôi giữ máy thức."},
       .row = {"Last session was stopped at %@", "Phiên gần nhất đã được dừng lúc %@"}},
      {.end = {at, StopReason::timeUp()},
       .notice = {"Stopped keeping the computer awake when its time was up.",
                  "Đã thôi giữ máy thức khi hết giờ."},
       .row = {"Last session ended at %@ when its time was up",
               "Phiên gần nhất kết thúc lúc %@ khi hết giờ"}},
      {.end = {at, StopReason::appQuit("Firefox")},
       .notice = {"Stopped keeping the computer awake when Firefox quit.",
                  "Đã thôi giữ máy thức khi Firefox đóng lại."},
       .row = {"Last session ended at %@ when Firefox quit",
               "Phiên gần nhất kết thúc lúc %@ khi Firefox đóng lại"}},
      {.end = {at, StopReason::lowBattery(8)},
       .notice = {"Stopped keeping the computer awake to save power, with the battery at 8%.",
                  "Đã thôi giữ máy thức để tiết kiệm pin, khi pin còn 8%."},
       .row = {"Last session ended at %@ to save power, with the battery at 8%",
               "Phiên gần nhất kết thúc lúc %@ để tiết kiệm pin, khi pin còn 8%"}},
      {.end = {at, StopReason::processExited(4242)},
       .notice = {"Stopped keeping the computer awake when process 4242 exited.",
                  "Đã thôi giữ máy thức khi tiến trình 4242 kết thúc."},
       .row = {"Last session ended at %@ when process 4242 exited",
               "Phiên gần nhất kết thúc lúc %@ khi tiến trình 4242 kết thúc"}},
      // A scheduled sleep ends no session: the row says what was done.
      {.end = {at, PowerAction::sleep},
       .notice = {"Stopped keeping the computer awake.", "Đã thôi giữ máy thức."},
       .row = {"Put the computer to sleep at %@", "Đã cho máy ngủ lúc %@"}},
      {.end = {at, PowerAction::shutdown},
       .notice = {"Stopped keeping the computer awake.", "Đã thôi giữ máy thức."},
       .row = {"Shut the computer down at %@", "Đã tắt máy lúc %@"}},
  };
  for (const Case& c : cases) {
    // The flag doubles as the array index: false is 0, the English text, and true is 1, the
    // Vietnamese one.
    for (bool vietnamese : {false, true}) {
      SCOPED_TRACE(c.row[vietnamese]);
      const AppLanguage L(vietnamese);
      EXPECT_EQ(sessionEndedNotice(c.end, L), c.notice[vietnamese]);
      // The row's %@ is filled with the time first, while the notice above is compared as it
      // stands because it names no time.
      EXPECT_EQ(lastEndLine(c.end, L), pallisFormat(c.row[vietnamese], {time}));
    }
  }
}

}  // namespace
}  // namespace solvane
