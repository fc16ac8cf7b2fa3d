// The small floating window a battery alert falls back to when the battery model cannot hand it to the
// desktop's notifications (they are off, or the delivery failed). At most one is open: each alert
// closes the one before. A closed panel is kept until the next one replaces it.
#ifndef SOLVANE_APP_PANELS_BATTERY_ALERT_PANEL_H_
#define SOLVANE_APP_PANELS_BATTERY_ALERT_PANEL_H_

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/app_language.h"
#include "app/velk_battery.h"
#include "battery/battery_alert.h"

namespace solvane {

class BatteryAlertPanel : public QObject {
 public:
  static constexpr int width = 380;
  static constexpr int minimumHeight = 120;

  // `wayland`: where the panel is placed (see presentPanel).
  BatteryAlertPanel(BatteryModel& model, bool wayland, QObject* parent = nullptr);
  ~BatteryAlertPanel() override;

  // Replaces the panel with one for `alert` and beeps.
  void show(const BatteryAlert& alert);
  // The panel last shown, open or closed; null before the first alert.
  QWidget* panel() const { return panel_; }

  // The panel's window for an alert, built but not shown.
  static QWidget* build(const BatteryAlert& alert, const AppLanguage& language);

 private:
  BatteryModel& model_;
  bool wayland_;
  QPointer<QWidget> panel_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_BATTERY_ALERT_PANEL_H_
