// The app's battery: BatteryModel watches the internal battery, publishes the latest reading and the
// battery icon drawn from it, holds the "battery." settings and decides low-battery and charge-limit
// alerts, which it delivers as desktop notifications or, when those are unavailable, hands to a panel
// (alertForPanel). It knows no widget: the battery status item, the alert panel, the app's menu (its
// one-line summary) and the battery settings follow it.
//
// Everything here runs on the GUI thread. The notification service is called on a worker thread of
// the model, whose answers are handed back to the GUI thread before they touch the model. What the
// model needs from the system comes in a BatteryModelSystem, so tests give it a fixture power-supply
// tree, a settings file and a recording notification service.
#ifndef SOLVANE_APP_VELK_BATTERY_H_
#define SOLVANE_APP_VELK_BATTERY_H_

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"
#include "app/battery_icon.h"
#include "app/battery_line.h"
#include "battery/alert_engine.h"
#include "battery/alert_rules.h"
#include "battery/battery_alert.h"
#include "battery/battery_snapshot.h"
#include "core/date.h"
#include "platform/desktop_notifications.h"
#include "platform/power_sources.h"

class QSettings;
class QVariant;

namespace solvane {

// The levels the settings' steppers offer, in steps of 5. A level stored outside its range (by hand, or by
// another version) stays as stored for the alert rules; a stepper shows it at the nearest end.
struct AlertLevelRange {
  int minimum;
  int maximum;
};
inline constexpr AlertLevelRange kLow1Levels{5, 50};
inline constexpr AlertLevelRange kLow2Levels{0, 40};  // 0 is off
inline constexpr AlertLevelRange kHighLevels{50, 100};

// The alert rules the settings ask for: the low levels in 1...99 without duplicates, highest first,
// and the charge limit clamped to 50...100; no levels at all while alerts are off.
AlertRules batteryAlertRules(bool alertsOn, int64_t low1, int64_t low2, bool highOn, int64_t high);
// "inside" and "icon" name their styles; every other text is "beside".
BatteryIcon::Style batteryIconStyle(const std::string& raw);
// The icon's low level: the highest alert level, or 20 when none is in effect.
int64_t batteryIconLowLevel(const AlertRules& rules);
// "battery-" and the time in its shortest exact decimal form with at least one fractional digit
// ("battery-1750280400.0", "battery-1750280400.25"), so every alert is named anew.
std::string batteryNotificationIdentifier(double secondsSince1970);

struct BatteryModelSystem {
  AppLanguage language = AppLanguage::process();
  // The app's one settings store, holding the "battery." keys.
  std::shared_ptr<QSettings> settings;
  std::shared_ptr<const platform::PowerSources> powerSources;
  std::shared_ptr<platform::DesktopNotifications> notifications;
  // Names each alert's notification anew.
  std::function<Date()> clock = currentDate;
  // The look of the desktop's tray, which the icon is drawn for.
  std::function<TrayLook()> trayLook;
  std::function<void()> openBatterySettings;
  // Whether a power-settings program is installed; "Open Battery Settings…" is disabled without one.
  std::function<bool()> batterySettingsInstalled;
  // The icon notifications carry: an icon theme name or a file:// address.
  std::string notificationIcon;
  std::function<void()> beep;
  // How often the power sources are looked at for a change, and the regular refresh, which rides on
  // those looks. A zero poll interval leaves them to the owner's calls of pollPowerSources (the app's
  // engine tick, or a test by hand), so an idle app wakes for its tick alone; a zero refresh interval
  // has no regular refresh.
  std::chrono::milliseconds pollInterval = std::chrono::seconds(5);
  std::chrono::milliseconds refreshInterval = std::chrono::minutes(1);
};

class BatteryModel : public QObject {
  Q_OBJECT

 public:
  // Reads the battery, derives the rules, refreshes, starts watching and, on a machine with a
  // battery, asks whether notifications can be shown.
  explicit BatteryModel(BatteryModelSystem system, QObject* parent = nullptr);
  ~BatteryModel() override;

  const BatterySnapshot& snapshot() const { return snapshot_; }
  // An empty image until the first refresh, which happens while the model is created.
  const BatteryIconImage& icon() const { return icon_; }
  // Whether a notification service answered; none on a machine without a battery and until the
  // answer arrives.
  std::optional<bool> notificationsAllowed() const { return notificationsAllowed_; }
  const AlertEngine& engine() const { return engine_; }
  const AppLanguage& language() const { return system_.language; }
  TrayLook trayLook() const;
  void openBatterySettings();
  // Whether a power-settings program is installed to open.
  bool batterySettingsInstalled() const;
  void beep() const;

  // Settings, read from the settings store on every use. Setting one stores it, then runs its effect.
  bool showIcon() const;
  void setShowIcon(bool on);
  std::string styleRaw() const;
  void setStyleRaw(const std::string& raw);
  bool alertsOn() const;
  void setAlertsOn(bool on);
  int64_t low1() const;
  void setLow1(int64_t percent);
  int64_t low2() const;
  void setLow2(int64_t percent);
  bool highOn() const;
  void setHighOn(bool on);
  int64_t high() const;
  void setHigh(int64_t percent);

  // Reads the battery again, redraws the icon, decides and delivers alerts.
  void refresh();
  // Hands the rules the settings ask for to the alert engine; they apply from the next refresh.
  void rebuildRules();
  // Delivers one alert as a notification; hands it to the panel when the user's answer was no (at
  // once) or the delivery fails (when its answer arrives).
  void notify(const BatteryAlert& alert);
  // The one-line summary for menus; none without a battery.
  std::optional<std::string> line() const;
  // Refreshes when the power sources read differently from the last look, or when the regular refresh
  // is due.
  void pollPowerSources();
  // Waits until the notification calls under way have answered (their results are then queued on
  // the GUI thread).
  void waitForNotifications();

 signals:
  // A new reading, a setting or the notification answer.
  void changed();
  // An alert that no notification shows.
  void alertForPanel(const BatteryAlert& alert);

 private:
  void requestPermission();
  void storeSetting(const char* key, const QVariant& value);

  BatteryModelSystem system_;
  BatterySnapshot snapshot_;
  BatteryIconImage icon_;
  std::optional<bool> notificationsAllowed_;
  AlertEngine engine_;
  QTimer powerPoll_;
  // When the last refresh read the battery, for the regular refresh the polls carry.
  Date lastRefresh_{};
  std::vector<platform::PropertyDictionary> lastSources_;
  // One thread, so notifications reach the service in the order they were made.
  QThreadPool notifier_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_VELK_BATTERY_H_
