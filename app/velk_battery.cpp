#include "app/velk_battery.h"

#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <charconv>
#include <chrono>

#include "battery/battery_reader.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

constexpr const char* kShowIcon = "battery.showIcon";
constexpr const char* kStyle = "battery.style";
constexpr const char* kAlerts = "battery.alerts";
constexpr const char* kLow1 = "battery.low1";
constexpr const char* kLow2 = "battery.low2";
constexpr const char* kHighOn = "battery.highOn";
constexpr const char* kHigh = "battery.high";

constexpr int64_t kDefaultIconLowLevel = 20;

}  // namespace

AlertRules batteryAlertRules(bool alertsOn, int64_t low1, int64_t low2, bool highOn, int64_t high) {
  std::vector<int64_t> lows;
  if (alertsOn) {
    for (int64_t level : {low1, low2}) {
      if (level >= 1 && level <= 99 && std::find(lows.begin(), lows.end(), level) == lows.end())
        lows.push_back(level);
    }
    std::sort(lows.begin(), lows.end(), std::greater<>());
  }
  std::optional<int64_t> highLevel;
  if (alertsOn && highOn) highLevel = std::clamp<int64_t>(high, 50, 100);
  return AlertRules(std::move(lows), highLevel);
}

BatteryIcon::Style batteryIconStyle(const std::string& raw) {
  if (raw == "inside") return BatteryIcon::Style::percentInside;
  if (raw == "icon") return BatteryIcon::Style::iconOnly;
  return BatteryIcon::Style::percentBeside;
}

int64_t batteryIconLowLevel(const AlertRules& rules) {
  if (rules.lowLevels.empty()) return kDefaultIconLowLevel;
  return *std::max_element(rules.lowLevels.begin(), rules.lowLevels.end());
}

std::string batteryNotificationIdentifier(double secondsSince1970) {
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, secondsSince1970);
  std::string text(digits, error == std::errc() ? end : digits);
  // The shortest form drops a zero fraction; the identifier keeps "N.0" like a double's usual text.
  if (text.find_first_of(".eian") == std::string::npos) text += ".0";
  return "battery-" + text;
}

// The battery model.

BatteryModel::BatteryModel(BatteryModelSystem system, QObject* parent)
    : QObject(parent),
      system_(std::move(system)),
      snapshot_(BatteryReader::current(*system_.powerSources)),
      icon_{QImage(), false, QString()},
      engine_(AlertRules({20, 10}, 80)) {
  notifier_.setMaxThreadCount(1);
  const bool hadBattery = snapshot_.hasBattery;

  rebuildRules();
  refresh();

  // sysfs attributes raise no file-change events, so a change of the power sources is found by
  // looking at them every few seconds.
  lastSources_ = system_.powerSources->descriptions();
  if (system_.pollInterval > std::chrono::milliseconds::zero()) {
    powerPoll_.setInterval(system_.pollInterval);
    connect(&powerPoll_, &QTimer::timeout, this, &BatteryModel::pollPowerSources);
    powerPoll_.start();
  }

  if (hadBattery) requestPermission();
}

BatteryModel::~BatteryModel() {
  // The worker's tasks post back to this object; none may outlive it.
  notifier_.waitForDone();
}

// Settings

void BatteryModel::storeSetting(const char* key, const QVariant& value) {
  system_.settings->setValue(key, value);
}

bool BatteryModel::showIcon() const { return system_.settings->value(kShowIcon, false).toBool(); }
void BatteryModel::setShowIcon(bool on) {
  storeSetting(kShowIcon, on);
  emit changed();
}

std::string BatteryModel::styleRaw() const {
  return system_.settings->value(kStyle, QStringLiteral("beside")).toString().toStdString();
}
void BatteryModel::setStyleRaw(const std::string& raw) {
  storeSetting(kStyle, QString::fromStdString(raw));
  refresh();
}

bool BatteryModel::alertsOn() const { return system_.settings->value(kAlerts, true).toBool(); }
void BatteryModel::setAlertsOn(bool on) {
  storeSetting(kAlerts, on);
  rebuildRules();
}

int64_t BatteryModel::low1() const { return system_.settings->value(kLow1, 20).toLongLong(); }
void BatteryModel::setLow1(int64_t percent) {
  storeSetting(kLow1, qlonglong{percent});
  rebuildRules();
}

int64_t BatteryModel::low2() const { return system_.settings->value(kLow2, 10).toLongLong(); }
void BatteryModel::setLow2(int64_t percent) {
  storeSetting(kLow2, qlonglong{percent});
  rebuildRules();
}

bool BatteryModel::highOn() const { return system_.settings->value(kHighOn, false).toBool(); }
void BatteryModel::setHighOn(bool on) {
  storeSetting(kHighOn, on);
  rebuildRules();
}

int64_t BatteryModel::high() const { return system_.settings->value(kHigh, 80).toLongLong(); }
void BatteryModel::setHigh(int64_t percent) {
  storeSetting(kHigh, qlonglong{percent});
  rebuildRules();
}

// Work

void BatteryModel::refresh() {
  lastRefresh_ = system_.clock();
  snapshot_ = BatteryReader::current(*system_.powerSources);
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1;
  icon_ = BatteryIcon::image(snapshot_, batteryIconStyle(styleRaw()), batteryIconLowLevel(engine_.rules),
                             trayLook(), ratio);
  for (const BatteryAlert& alert : engine_.evaluate(snapshot_)) notify(alert);
  emit changed();
}

void BatteryModel::rebuildRules() {
  engine_.rules = batteryAlertRules(alertsOn(), low1(), low2(), highOn(), high());
  emit changed();
}

void BatteryModel::notify(const BatteryAlert& alert) {
  platform::DesktopNotification notification{
      std::string(VelkInfo::appName),
      std::string(VelkInfo::appID),
      batteryNotificationIdentifier(secondsSinceEpoch(system_.clock())),
      alert.title(system_.language.vietnamese()),
      alert.body(system_.language.vietnamese()),
      system_.notificationIcon,
  };
  notifier_.start([this, service = system_.notifications, notification, alert] {
    if (service->deliver(notification)) return;
    QMetaObject::invokeMethod(this, [this, alert] { emit alertForPanel(alert); }, Qt::QueuedConnection);
  });
  if (notificationsAllowed_ == false) emit alertForPanel(alert);
}

TrayLook BatteryModel::trayLook() const { return system_.trayLook ? system_.trayLook() : TrayLook::light; }

void BatteryModel::openBatterySettings() {
  if (system_.openBatterySettings) system_.openBatterySettings();
}

bool BatteryModel::batterySettingsInstalled() const {
  return system_.batterySettingsInstalled && system_.batterySettingsInstalled();
}

void BatteryModel::beep() const {
  if (system_.beep) system_.beep();
}

std::optional<std::string> BatteryModel::line() const { return batteryLine(snapshot_, system_.language); }

void BatteryModel::pollPowerSources() {
  std::vector<platform::PropertyDictionary> sources = system_.powerSources->descriptions();
  if (sources != lastSources_) {
    lastSources_ = std::move(sources);
    refresh();
    return;
  }
  // The regular refresh rides on the polls, so that the two share one wake-up: once its interval has
  // passed (or the clock went back).
  const auto every = system_.refreshInterval;
  if (every <= std::chrono::milliseconds::zero()) return;
  const Date now = system_.clock();
  if (now < lastRefresh_ || now - lastRefresh_ >= every) refresh();
}

void BatteryModel::waitForNotifications() { notifier_.waitForDone(); }

void BatteryModel::requestPermission() {
  notifier_.start([this, service = system_.notifications] {
    const bool granted = service->available();
    QMetaObject::invokeMethod(
        this,
        [this, granted] {
          notificationsAllowed_ = granted;
          emit changed();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace solvane
