// Test support for the battery model: a fixture power-supply tree with one battery and a mains
// adapter, a settings file and a notification service that records what it is given, with a model
// made over them, its status item and alert panel, and a way to let its notification worker answer.
#ifndef SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_
#define SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/battery_alert_panel.h"
#include "app/tray/battery_status_item.h"
#include "app/tray/tray_host.h"
#include "app/velk_battery.h"
#include "platform/testing/fake_desktop_notifications.h"
#include "platform/testing/fake_power_sources.h"

namespace solvane::test_support {

enum class Power { battery, charging, pluggedNotCharging, full };

class BatteryModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_shared<QSettings>(
        QString::fromStdString((folder_.path() / "settings.ini").string()), QSettings::IniFormat);
  }

  // A laptop's battery and mains adapter.
  void setBattery(int percent, Power power, std::map<std::string, std::string> extra = {}) {
    const char* status = power == Power::battery    ? "Discharging"
                         : power == Power::charging ? "Charging"
                         : power == Power::full     ? "Full"
                                                    : "Not charging";
    std::map<std::string, std::string> attributes{{"capacity", std::to_string(percent)}, {"status", status}};
    attributes.merge(extra);
    supplies_.setLaptop(attributes, power != Power::battery);
  }
  void removeBattery() { supplies_.remove(PowerSupplyTree::kLaptopBattery); }

  std::unique_ptr<BatteryModel> make(bool vietnamese = false) {
    BatteryModelSystem system;
    system.language = AppLanguage(vietnamese);
    system.settings = settings_;
    system.powerSources = std::make_shared<platform::SysfsPowerSources>(supplies_.root().string());
    system.notifications = notifications_;
    system.clock = [this] { return clock_; };
    system.trayLook = [this] { return trayLook_; };
    system.openBatterySettings = [this] { ++settingsOpened_; };
    system.batterySettingsInstalled = [this] { return settingsInstalled_; };
    system.notificationIcon = "file:///opt/icons/com.fennick.solvane.png";
    system.beep = [this] { ++beeps_; };
    system.pollInterval = std::chrono::milliseconds::zero();
    system.refreshInterval = refreshInterval_;
    auto model = std::make_unique<BatteryModel>(std::move(system));
    // The views the app puts beside the model, gone with it.
    item_ = new BatteryStatusItem(*model, host_, [this] { return trayAvailable_; }, model.get());
    alerts_ = new BatteryAlertPanel(*model, false, model.get());
    return model;
  }

  // Lets the notification worker answer and runs what it handed to the GUI thread.
  static void settle(BatteryModel& model) {
    model.waitForNotifications();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ScratchFolder folder_;
  PowerSupplyTree supplies_;
  std::shared_ptr<QSettings> settings_;
  std::shared_ptr<FakeDesktopNotifications> notifications_ = std::make_shared<FakeDesktopNotifications>();
  Date clock_ = dateFromSeconds(1750280400);
  // Zero: no regular refresh, the tests refresh by hand.
  std::chrono::milliseconds refreshInterval_ = std::chrono::milliseconds::zero();
  bool trayAvailable_ = true;
  TrayLook trayLook_ = TrayLook::light;
  TrayHost host_;
  int settingsOpened_ = 0;
  bool settingsInstalled_ = true;
  int beeps_ = 0;
  // Those of the model made last.
  QPointer<BatteryStatusItem> item_;
  QPointer<BatteryAlertPanel> alerts_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_
