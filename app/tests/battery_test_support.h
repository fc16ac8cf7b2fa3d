// Test support for the battery model: a fixture power-supply tree laid out as a laptop's driver lays
// it out, a settings file and a notification service that records what it is given, with a model
// made over them and a way to let its notification worker answer.
#ifndef SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_
#define SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/velk_battery.h"
#include "platform/tests/test_env.h"

namespace solvane::testing {

class RecordingNotifications : public platform::DesktopNotifications {
 public:
  bool available() override {
    std::lock_guard lock(mutex_);
    ++asked_;
    return answer_;
  }
  bool deliver(const platform::DesktopNotification& notification) override {
    std::lock_guard lock(mutex_);
    delivered_.push_back(notification);
    return !refuse_;
  }

  void setAnswer(bool available) {
    std::lock_guard lock(mutex_);
    answer_ = available;
  }
  void setRefuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
  }
  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<std::string> titles() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& n : delivered_) result.push_back(n.title);
    return result;
  }
  std::vector<platform::DesktopNotification> delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }

 private:
  std::mutex mutex_;
  bool answer_ = true;
  bool refuse_ = false;
  int asked_ = 0;
  std::vector<platform::DesktopNotification> delivered_;
};

enum class Power { battery, charging, pluggedNotCharging, full };

class BatteryModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path() / "power_supply";
    settings_ = std::make_shared<QSettings>(
        QString::fromStdString((folder_.path() / "settings.ini").string()), QSettings::IniFormat);
  }

  // One battery and one mains adapter, as a laptop's driver lays them out.
  void setBattery(int percent, Power power, std::map<std::string, std::string> extra = {}) {
    std::filesystem::create_directories(root_ / "BAT0");
    std::filesystem::create_directories(root_ / "AC");
    const char* status = power == Power::battery    ? "Discharging"
                         : power == Power::charging ? "Charging"
                         : power == Power::full     ? "Full"
                                                    : "Not charging";
    std::map<std::string, std::string> attributes{
        {"type", "Battery"}, {"capacity", std::to_string(percent)}, {"status", status}};
    attributes.merge(extra);
    for (const auto& [name, value] : attributes) std::ofstream(root_ / "BAT0" / name) << value << "\n";
    std::ofstream(root_ / "AC" / "type") << "Mains\n";
    std::ofstream(root_ / "AC" / "online") << (power == Power::battery ? "0" : "1") << "\n";
  }
  void removeBattery() { std::filesystem::remove_all(root_ / "BAT0"); }

  std::unique_ptr<BatteryModel> make(bool vietnamese = false) {
    BatteryModelSystem system;
    system.language = AppLanguage(vietnamese);
    system.settings = settings_;
    system.powerSources = std::make_shared<platform::SysfsPowerSources>(root_.string());
    system.notifications = notifications_;
    system.clock = [this] { return clock_; };
    system.statusBarAvailable = [this] { return trayAvailable_; };
    system.trayLook = [] { return TrayLook::light; };
    system.openBatterySettings = [this] { ++settingsOpened_; };
    system.batterySettingsInstalled = [this] { return settingsInstalled_; };
    system.notificationIcon = "file:///opt/icons/com.fennick.solvane.png";
    system.beep = [this] { ++beeps_; };
    system.pollInterval = std::chrono::milliseconds::zero();
    system.refreshInterval = std::chrono::milliseconds::zero();
    return std::make_unique<BatteryModel>(std::move(system));
  }

  // Lets the notification worker answer and runs what it handed to the GUI thread.
  static void settle(BatteryModel& model) {
    model.waitForNotifications();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TempFolder folder_;
  std::filesystem::path root_;
  std::shared_ptr<QSettings> settings_;
  std::shared_ptr<RecordingNotifications> notifications_ = std::make_shared<RecordingNotifications>();
  Date clock_ = dateFromSeconds(1750280400);
  bool trayAvailable_ = true;
  int settingsOpened_ = 0;
  bool settingsInstalled_ = true;
  int beeps_ = 0;
};

}  // namespace solvane::testing

#endif  // SOLVANE_APP_TESTS_BATTERY_TEST_SUPPORT_H_
