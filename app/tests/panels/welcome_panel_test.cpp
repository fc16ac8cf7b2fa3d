// The welcome panel: once, on the first start on a desktop, with "Open at Login" and "Not Now".
#include "app/panels/welcome_panel.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/tests/app_test_support.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

TEST(WelcomePanelTest, WelcomePanelShowsOnceAndOpenAtLoginRegisters) {
  ModelHarness harness;
  {
    auto model = harness.make({.welcomed = false});
    WelcomePanel welcome(*model, WelcomeDesktop{});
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
  WelcomePanel welcome(*again, WelcomeDesktop{});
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
    WelcomePanel welcome(*model, WelcomeDesktop{});
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    EXPECT_EQ(welcome.panel()->findChild<QPushButton*>("notNow")->text(), "Để sau");
    row.dismiss(*welcome.panel());
    settle();
    EXPECT_EQ(welcome.panel(), nullptr);
    EXPECT_FALSE(harness.loginEnabled);
  }
}

// Without a tray the panel names the window that stands in for the icon (and the AppIndicator switch
// where GNOME has it off), and it opens beside that window instead of over it.
TEST(WelcomePanelTest, WithoutATrayItNamesTheAppWindowAndLeavesItUncovered) {
  struct Case {
    WelcomeHome home;
    bool vietnamese;
    std::string title;
    std::string bodyStart;
  };
  const Case cases[] = {
      {WelcomeHome::tray, false, "Solvane is in your system tray",
       "Look for the sun icon in the system tray."},
      {WelcomeHome::window, false, "Solvane opens in its own window",
       "This desktop has no system tray, so the Solvane window stands in for the sun icon;"},
      {WelcomeHome::windowUntilAppIndicator, false, "Solvane opens in its own window",
       "This desktop shows no tray icons yet, so the Solvane window stands in for the sun icon. Turn on GNOME's "
       "AppIndicator extension"},
      {WelcomeHome::window, true, "Solvane mở trong cửa sổ riêng",
       "Màn hình làm việc này không có khay hệ thống, nên cửa sổ Solvane thay cho biểu tượng mặt trời;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + (c.vietnamese ? " (vi)" : ""));
    ModelHarness harness;
    auto model = harness.make({.vietnamese = c.vietnamese, .welcomed = false});
    // Over where the panel would open, centred on the screen: the panel moves below it.
    QWidget appWindow;
    appWindow.setGeometry(QRect(QPoint(0, 0), QSize(360, 300)));
    WelcomePanel welcome(*model, WelcomeDesktop{.home = [&c] { return c.home; },
                                                .appWindow = [&]() -> QWidget* { return &appWindow; }});
    if (c.home != WelcomeHome::tray) appWindow.show();
    settle();
    ASSERT_NE(welcome.panel(), nullptr);
    const auto* title = welcome.panel()->findChild<QLabel*>("title");
    const auto* body = welcome.panel()->findChild<QLabel*>("body");
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text().toStdString(), c.title);
    EXPECT_TRUE(body->text().toStdString().starts_with(c.bodyStart)) << body->text().toStdString();
    if (c.home != WelcomeHome::tray) {
      EXPECT_EQ(body->text().indexOf(QStringLiteral("battery icon")), -1) << "no tray, no battery icon";
      EXPECT_FALSE(welcome.panel()->frameGeometry().intersects(appWindow.frameGeometry()));
    }
  }
}

}  // namespace
}  // namespace solvane
