// The welcome panel: once, on the first start on a desktop, with "Open at Login" and "Not Now".
#include "app/panels/welcome_panel.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/tests/app_test_support.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

TEST(WelcomePanelTest, WelcomePanelShowsOnceAndOpenAtLoginRegisters) {
  ModelHarness harness;
  {
    auto model = harness.make({.welcomed = false});
    WelcomePanel welcome(*model, false);
    // Marked before the delay, so a launch that ends now never shows it again.
    EXPECT_TRUE(harness.settings()->value("welcomed").toBool());
    EXPECT_EQ(welcome.panel(), nullptr);
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    EXPECT_TRUE(welcome.panel()->isVisible());
    EXPECT_EQ(welcome.panel()->windowTitle(), "Solvane");
    // Undecorated and of fixed size: no title bar to maximise or minimise it.
    EXPECT_TRUE(welcome.panel()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(welcome.panel()->minimumSize(), welcome.panel()->maximumSize());
    EXPECT_EQ(welcome.panel()->width(), 420);
    welcome.panel()->findChild<QPushButton*>("openAtLogin")->click();
    EXPECT_TRUE(harness.loginEnabled);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_EQ(welcome.panel(), nullptr);
    settle();
  }
  auto again = harness.make({.welcomed = false});
  WelcomePanel welcome(*again, false);
  settle();
  EXPECT_EQ(welcome.panel(), nullptr);
}

TEST(WelcomePanelTest, WelcomeNotNowAndACloseRequestOnlyClose) {
  struct Row {
    const char* name;
    std::function<void(QWidget&)> dismiss;
  };
  const Row rows[] = {
      {.name = "Not Now",
       .dismiss = [](QWidget& panel) { panel.findChild<QPushButton*>("notNow")->click(); }},
      // What the window manager's close request comes to.
      {.name = "close request", .dismiss = [](QWidget& panel) { panel.close(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness harness;
    auto model = harness.make({.vietnamese = true, .welcomed = false});
    WelcomePanel welcome(*model, false);
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    EXPECT_EQ(welcome.panel()->findChild<QPushButton*>("notNow")->text(), "Để sau");
    row.dismiss(*welcome.panel());
    settle();
    EXPECT_EQ(welcome.panel(), nullptr);
    EXPECT_FALSE(harness.loginEnabled);
  }
}

}  // namespace
}  // namespace solvane
