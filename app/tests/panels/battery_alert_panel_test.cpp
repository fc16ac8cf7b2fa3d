// The battery alert's panel, where no notification shows the alert: its content, and one panel at a
// time.
#include "app/panels/battery_alert_panel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/tests/battery_test_support.h"
#include "interface/fenn_icons.h"

namespace solvane {
namespace {

using test_support::Power;

// Adds nothing to the battery fixture; it gives the test a suite name of its own.
class BatteryAlertPanelModelTest : public test_support::BatteryModelFixture {};

// The expected title and body come from the alert itself, so this checks that the panel shows
// them, not how they are worded.
TEST(BatteryAlertPanelTest, ContentAndPicture) {
  struct Case {
    BatteryAlert alert;
    const char* file;
    const char* symbol;
  };
  const std::vector<Case> cases{
      {.alert = BatteryAlert{BatteryAlert::Kind::low(20), 19},
       .file = "battery_alert_panel_low.png",
       .symbol = "battery.25percent"},
      {.alert = BatteryAlert{BatteryAlert::Kind::high(80), 80},
       .file = "battery_alert_panel_high.png",
       .symbol = "battery.100percent.bolt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The caller owns the panel that build() returns.
    std::unique_ptr<QWidget> panel(BatteryAlertPanel::build(c.alert, AppLanguage(false)));
    EXPECT_EQ(panel->windowTitle(), "Solvane");
    EXPECT_EQ(panel->width(), BatteryAlertPanel::width);
    EXPECT_EQ(panel->findChild<QLabel*>("title")->text().toStdString(), c.alert.title(false));
    EXPECT_EQ(panel->findChild<QLabel*>("body")->text().toStdString(), c.alert.body(false));
    EXPECT_EQ(panel->findChild<FennBadgeIcon*>()->systemImage(), c.symbol);
    QPushButton* ok = panel->findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    const QString path = QDir(QStringLiteral(SOLVANE_BINARY_DIR)).filePath(QString::fromLatin1(c.file));
    // The picture is written to the build folder and compared with nothing; the check fails only
    // if it can't be saved.
    EXPECT_TRUE(panel->grab().save(path));

    // Shown first, so that being hidden afterwards is the work of the OK button.
    panel->show();
    ok->click();
    EXPECT_FALSE(panel->isVisible());
  }
}

TEST_F(BatteryAlertPanelModelTest, OnlyTheLastAlertPanelStaysOpen) {
  setBattery(50, Power::battery);
  auto model = make();
  BatteryAlertPanel& warning = *alerts_;
  EXPECT_EQ(warning.panel(), nullptr);
  warning.show(BatteryAlert{BatteryAlert::Kind::low(20), 19});
  // A QPointer turns null when its widget is deleted, which tells a closed panel from a deleted
  // one.
  QPointer<QWidget> first = warning.panel();
  first->close();
  EXPECT_EQ(warning.panel(), first);  // kept after closing
  warning.show(BatteryAlert{BatteryAlert::Kind::low(10), 9});
  // Widgets given to deleteLater() wait for the event loop, which doesn't run here, so the pending
  // deletions are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(warning.panel()->isVisible());
  // One beep for each of the two alerts shown.
  EXPECT_EQ(beeps_, 2);
}

}  // namespace
}  // namespace solvane
