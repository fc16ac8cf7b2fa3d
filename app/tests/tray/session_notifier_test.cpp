// The session notifications where no tray shows the icon.
#include "app/tray/session_notifier.h"

#include <gtest/gtest.h>

#include "app/tests/app_test_support.h"
#include "platform/testing/fake_desktop_notifications.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

TEST(SessionNotifierTest, StartAndEndNotifyOnlyWithoutATrayEachReplacingTheLast) {
  for (bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    ModelHarness harness;
    auto model = harness.make();
    test_support::FakeDesktopNotifications notifications;
    SessionNotifier notifier(*model, notifications, "icon", [tray] { return tray; });
    model->start({.duration = std::chrono::minutes(30)});
    settle();
    model->setKeepDisplayOn(true);  // a change that is neither start nor end
    settle();
    model->engine().stop(StopReason::userStopped(), model->now());
    settle();
    notifier.waitForDone();
    const auto sent = notifications.delivered();
    if (tray) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].title, "Solvane");
    EXPECT_TRUE(sent[0].body.starts_with("Keeping the computer awake until ")) << sent[0].body;
    EXPECT_EQ(sent[0].replaces, 0U);
    EXPECT_TRUE(sent[1].body.starts_with("Stopped keeping the computer awake: ")) << sent[1].body;
    EXPECT_EQ(sent[1].replaces, 1U) << "the end replaces the start's notification";
  }
}

}  // namespace
}  // namespace solvane
