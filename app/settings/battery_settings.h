// BatterySettings: the "Battery" section at the end of the General settings, shown only on a machine
// with a battery. It holds the battery status item's switch and style, the battery alerts with their
// levels, a button that sends a test alert, a note while notifications are refused and a one-line
// health summary. Every control writes through the battery model's setters, which apply the change;
// the section follows the model's changed() signal, showing or hiding its conditional rows.
#ifndef SOLVANE_APP_SETTINGS_BATTERY_SETTINGS_H_
#define SOLVANE_APP_SETTINGS_BATTERY_SETTINGS_H_

#include <functional>

#include "interface/pallis_form.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace solvane {

class BatteryModel;

class BatterySettings : public PallisFormSection {
 public:
  // `trayShows`: whether a tray shows icons now. Without one the icon's switch is off limits and says
  // why.
  explicit BatterySettings(
      BatteryModel& battery, std::function<bool()> trayShows = [] { return true; },
      QWidget* parent = nullptr);

  // Shows the model's settings and reading.
  void sync();
  // Sends the sample alert the test button sends.
  void sendTestAlert();

  // The rows, named for tests: "showIcon", "noTray" (the reason the switch is off limits), "style", "alerts",
  // "low1", "low2", "highOn", "high", "test" (with the button "sendTestAlert" and the note
  // "notificationsOff") and "health".
  QWidget* row(const char* name) const;

 private:
  BatteryModel& battery_;
  std::function<bool()> trayShows_;
  PallisSwitch* showIcon_;
  QLabel* noTray_;
  QComboBox* style_;
  PallisSwitch* alerts_;
  PallisStepper* low1_;
  PallisStepper* low2_;
  PallisSwitch* highOn_;
  PallisStepper* high_;
  QLabel* notificationsOff_;
  QLabel* health_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_SETTINGS_BATTERY_SETTINGS_H_
