// The battery status item: shown with the setting, the battery and a tray, its menu in both languages,
// and the menu entry that runs a function.
#include "app/tray/battery_status_item.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/tests/battery_test_support.h"

namespace solvane {
namespace {

using test_support::Power;

class BatteryStatusItemTest : public test_support::BatteryModelFixture {
 protected:
  QStringList menuTexts() const {
    QStringList texts;
    for (QAction* action : item_->menu()->actions())
      texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
  }
};

TEST_F(BatteryStatusItemTest, StatusItemFollowsTheSettingAndTheBattery) {
  setBattery(57, Power::battery,
             {{"cycle_count", "123"},
              {"voltage_min_design", "11400000"},
              {"energy_full_design", "57000000"},
              {"energy_full", "53010000"}});
  auto model = make();
  EXPECT_EQ(item_->tray(), nullptr);

  model->setShowIcon(true);
  ASSERT_NE(item_->tray(), nullptr);
  EXPECT_TRUE(item_->tray()->isVisible());
  EXPECT_EQ(item_->tray()->toolTip(), model->icon().accessibleDescription);
  EXPECT_EQ(menuTexts(),
            (QStringList{"Battery 57% — On battery", "Health: 93% of original capacity", "Charge cycles: 123",
                         "--", "Open Battery Settings…", "Hide This Battery Icon"}));
  const QList<QAction*> actions = item_->menu()->actions();
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[4]->isEnabled());
  actions[4]->trigger();
  EXPECT_EQ(settingsOpened_, 1);

  // A left click on the item opens the menu at the pointer, another one closes it; the right click's
  // menu is a copy the tray host shows.
  emit item_->tray()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(item_->menu()->isVisible());
  emit item_->tray()->activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(item_->menu()->isVisible());
  ASSERT_NE(item_->tray()->contextMenu(), nullptr);
  EXPECT_NE(item_->tray()->contextMenu(), item_->menu());
  EXPECT_EQ(item_->tray()->contextMenu()->actions().size(), item_->menu()->actions().size());

  // Every refresh rebuilds the menu from the new reading.
  setBattery(56, Power::battery);
  model->pollPowerSources();
  EXPECT_EQ(menuTexts().first(), "Battery 56% — On battery");
  ASSERT_NE(item_->tray(), nullptr);

  item_->menu()->actions().last()->trigger();  // "Hide This Battery Icon"
  EXPECT_EQ(item_->tray(), nullptr);
  EXPECT_EQ(settings_->value("battery.showIcon").toBool(), false);
  settle(*model);

  // A machine without a battery shows none and has no line.
  removeBattery();
  model->setShowIcon(true);
  model->refresh();
  EXPECT_EQ(item_->tray(), nullptr);
  EXPECT_EQ(model->line(), std::nullopt);

  // No tray: nothing, and the next update tries again.
  setBattery(50, Power::battery);
  trayAvailable_ = false;
  model->refresh();
  EXPECT_EQ(item_->tray(), nullptr);
  trayAvailable_ = true;
  model->refresh();
  EXPECT_NE(item_->tray(), nullptr);
}

// The icon is drawn in the tray's look: a change of the desktop's scheme while the app runs, which comes
// with a change of the application's palette, draws it anew before the next reading.
TEST_F(BatteryStatusItemTest, IconIsRedrawnWhenTheSchemeChanges) {
  setBattery(57, Power::battery);
  settings_->setValue("battery.showIcon", true);
  auto model = make();
  ASSERT_NE(item_->tray(), nullptr);
  auto shown = [&] { return item_->tray()->icon().pixmap(22).toImage(); };
  const QImage light = shown();

  const QPalette start = QApplication::palette();
  QPalette dark = start;
  dark.setColor(QPalette::Window, Qt::black);
  trayLook_ = TrayLook::dark;
  QApplication::setPalette(dark);
  EXPECT_NE(shown(), light);
  trayLook_ = TrayLook::light;
  QApplication::setPalette(start);
  EXPECT_EQ(shown(), light);
}

TEST_F(BatteryStatusItemTest, VietnameseStatusMenu) {
  setBattery(40, Power::charging, {{"cycle_count", "7"}});
  settings_->setValue("battery.showIcon", true);
  settingsInstalled_ = false;
  auto model = make(true);
  ASSERT_NE(item_->tray(), nullptr);
  EXPECT_EQ(menuTexts(), (QStringList{"Pin 40% — Đang sạc", "Chu kỳ sạc: 7", "--", "Mở cài đặt Pin…",
                                      "Ẩn biểu tượng pin này"}));
  EXPECT_FALSE(item_->menu()->actions()[3]->isEnabled()) << "no power-settings program is installed";
}

TEST(ClosureMenuItemTest, RunsItsAction) {
  int runs = 0;
  ClosureMenuItem item("Open", [&] { ++runs; });
  item.trigger();
  item.fire();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace solvane
