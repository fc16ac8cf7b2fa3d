// GeneralSettings: the General tab of the settings window. It edits the defaults the menu starts a
// session with (keep the display on, what to do when a timed session ends, the battery floor),
// switches opening at login, keeping awake with the lid closed (where there is a lid) and while
// plugged in (where there is a battery), notes the limits of keeping awake and, on a machine with a battery,
// ends with the battery section. Every control writes through the awake model's setters; what it
// shows follows the models' changed() signals, so a login item that could not be changed flips its
// switch back and the battery section comes and goes with the battery.
#ifndef SOLVANE_APP_SETTINGS_GENERAL_SETTINGS_H_
#define SOLVANE_APP_SETTINGS_GENERAL_SETTINGS_H_

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

namespace solvane {

class AwakeModel;
class BatteryModel;
class BatterySettings;
class PallisSwitch;

class GeneralSettings : public QWidget {
 public:
  // The battery-floor choices in percent; 0 is "Never".
  static constexpr int kBatteryFloors[] = {0, 5, 10, 15, 20, 30};

  // `trayShows`: whether a tray shows icons now, for the battery icon's switch.
  GeneralSettings(
      AwakeModel& model, BatteryModel& battery, std::function<bool()> trayShows = [] { return true; },
      QWidget* parent = nullptr);

  // Shows the awake model's settings and login state.
  void syncAwake();
  // Shows or hides the battery section.
  void syncBattery();

  PallisSwitch* keepDisplayOn() const { return keepDisplayOn_; }
  QComboBox* thenAction() const { return thenAction_; }
  QComboBox* minBattery() const { return minBattery_; }
  PallisSwitch* launchAtLogin() const { return launchAtLogin_; }
  // Shown only where the machine has a lid.
  PallisSwitch* keepAwakeWithLidClosed() const { return lidClosed_; }
  // Shown only with a battery.
  PallisSwitch* keepAwakeWhilePluggedIn() const { return pluggedIn_; }
  QLabel* note() const { return note_; }
  BatterySettings* batterySection() const { return batterySection_; }

 private:
  AwakeModel& model_;
  BatteryModel& battery_;
  PallisSwitch* keepDisplayOn_;
  QComboBox* thenAction_;
  QComboBox* minBattery_;
  PallisSwitch* launchAtLogin_;
  PallisSwitch* lidClosed_;
  PallisSwitch* pluggedIn_;
  QWidget* lidRow_;
  QWidget* pluggedInRow_;
  QLabel* note_;
  BatterySettings* batterySection_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_SETTINGS_GENERAL_SETTINGS_H_
