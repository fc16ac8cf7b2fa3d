#include "app/velk_battery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <chrono>

#include "app/app_icon.h"
#include "app/desktop_scheme.h"
#include "app/floating_panel.h"
#include "app/tray_host.h"
#include "battery/battery_reader.h"
#include "engine/velk_info.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"
#include "platform/power_settings.h"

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

// A service the model does not own: the process's default, which lives as long as the process.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(&object, [](T*) {});
}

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

// Menu entries that run a function.

ClosureMenuItem::ClosureMenuItem(const QString& title, std::function<void()> run, QObject* parent)
    : QAction(title, parent), run(std::move(run)) {
  connect(this, &QAction::triggered, this, &ClosureMenuItem::fire);
}

void ClosureMenuItem::fire() {
  if (run) run();
}

// The fallback alert panel.

BatteryAlertPanel::BatteryAlertPanel(AppLanguage language, std::function<void()> beep)
    : language_(language), beep_(std::move(beep)) {}

BatteryAlertPanel::~BatteryAlertPanel() { delete panel_.data(); }

QWidget* BatteryAlertPanel::build(const BatteryAlert& alert, const AppLanguage& language) {
  auto* panel = new FloatingPanel({.size = {width, minimumHeight}, .titleBar = true});
  panel->setObjectName(QStringLiteral("batteryAlertPanel"));

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  const bool high = alert.kind.which == BatteryAlert::Kind::Case::high;
  auto* badge = new FennBadgeIcon(high ? "battery.100percent.bolt" : "battery.25percent", 40, panel);
  top->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new QLabel(QString::fromStdString(alert.title(language.vietnamese())), panel);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(fennFont(FennTextStyle::headline));
  title->setWordWrap(true);
  auto* body = new QLabel(QString::fromStdString(alert.body(language.vietnamese())), panel);
  body->setObjectName(QStringLiteral("body"));
  body->setFont(fennFont(FennTextStyle::callout));
  body->setWordWrap(true);
  fennSetTextColour(body, FennTheme::resolve(panel).secondary());
  texts->addWidget(title);
  texts->addWidget(body);
  texts->addStretch(1);
  top->addLayout(texts, 1);
  column->addLayout(top);

  auto* ok = panelButton("OK", "ok", panel);
  panel->setDefaultButton(ok);
  QObject::connect(ok, &QPushButton::clicked, panel, &QWidget::close);
  column->addLayout(panelButtonRow({ok}));

  // The texts wrap within the fixed width; the height follows them.
  panel->fitHeightToContent();
  return panel;
}

void BatteryAlertPanel::show(const BatteryAlert& alert) {
  if (panel_) {
    QWidget* previous = panel_;
    previous->close();
    // Its own button may be on the stack when a new alert arrives from a nested event loop.
    previous->deleteLater();
  }
  QWidget* panel = build(alert, language_);
  panel_ = panel;
  presentPanel(panel);
  if (beep_) beep_();
}

// The battery model.

BatteryModelSystem BatteryModelSystem::live() {
  BatteryModelSystem system;
  system.settings = std::make_shared<QSettings>(
      QSettings::NativeFormat, QSettings::UserScope,
      QString::fromUtf8(VelkInfo::appID.data(), VelkInfo::appID.size()), QStringLiteral("Solvane"));
  system.powerSources = unowned<const platform::PowerSources>(platform::defaultPowerSources());
  system.notifications = unowned(platform::defaultDesktopNotifications());
  system.statusBarAvailable = [] { return TrayHost::shared().present(); };
  system.trayLook = [] { return desktopSchemeIsDark() ? TrayLook::dark : TrayLook::light; };
  system.openBatterySettings = [] { platform::openPowerSettings(); };
  system.batterySettingsInstalled = [] { return platform::powerSettingsInstalled(); };
  system.notificationIcon = ownIconReference();
  system.beep = [] { QApplication::beep(); };
  return system;
}

BatteryModel::BatteryModel(BatteryModelSystem system, QObject* parent)
    : QObject(parent),
      system_(std::move(system)),
      snapshot_(BatteryReader::current(*system_.powerSources)),
      icon_{QImage(), false, QString()},
      engine_(AlertRules({20, 10}, 80)),
      warning_(system_.language, system_.beep) {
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
  if (system_.refreshInterval > std::chrono::milliseconds::zero()) {
    timer_.setInterval(system_.refreshInterval);
    connect(&timer_, &QTimer::timeout, this, &BatteryModel::refresh);
    timer_.start();
  }

  if (hadBattery) requestPermission();
}

BatteryModel::~BatteryModel() {
  // The worker's tasks post back to this object; none may outlive it.
  notifier_.waitForDone();
  if (statusItem_) delete statusItem_.data();
}

BatteryModel& BatteryModel::shared() {
  // Never destroyed: the model, its timers and its status item live as long as the process.
  static BatteryModel* model = new BatteryModel(BatteryModelSystem::live());
  return *model;
}

// Settings

void BatteryModel::storeSetting(const char* key, const QVariant& value) {
  system_.settings->setValue(key, value);
}

bool BatteryModel::showIcon() const { return system_.settings->value(kShowIcon, false).toBool(); }
void BatteryModel::setShowIcon(bool on) {
  storeSetting(kShowIcon, on);
  updateStatusItem();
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
  snapshot_ = BatteryReader::current(*system_.powerSources);
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1;
  icon_ = BatteryIcon::image(snapshot_, batteryIconStyle(styleRaw()), batteryIconLowLevel(engine_.rules),
                             system_.trayLook(), ratio);
  for (const BatteryAlert& alert : engine_.evaluate(snapshot_)) notify(alert);
  updateStatusItem();
  emit changed();
}

void BatteryModel::rebuildRules() {
  engine_.rules = batteryAlertRules(alertsOn(), low1(), low2(), highOn(), high());
  emit changed();
}

void BatteryModel::updateStatusItem() {
  if (!showIcon() || !snapshot_.hasBattery) {
    if (statusItem_) {
      QSystemTrayIcon* item = statusItem_;
      statusItem_ = nullptr;
      item->hide();
      // Its menu may be the one whose entry got us here.
      item->deleteLater();
      if (statusMenu_) statusMenu_.release()->deleteLater();
      if (statusContextMenu_) statusContextMenu_.release()->deleteLater();
    }
    return;
  }
  if (!statusItem_) {
    if (!system_.statusBarAvailable()) return;
    statusItem_ = new QSystemTrayIcon(this);
    // As the app's own icon: a click opens the menu at the pointer (see MenuBarExtra).
    connect(statusItem_, &QSystemTrayIcon::activated, this, &BatteryModel::popUpStatusMenu);
  }
  QIcon trayIcon;
  const BatteryIcon::Style style = batteryIconStyle(styleRaw());
  const TrayLook look = system_.trayLook();
  for (int side : {16, 22, 24, 32, 48})
    trayIcon.addPixmap(QPixmap::fromImage(
        BatteryIcon::trayImage(snapshot_, style, batteryIconLowLevel(engine_.rules), look, side)));
  statusItem_->setIcon(trayIcon);
  statusItem_->setToolTip(icon_.accessibleDescription);
  // Replacing a menu while it is open would close it under the user; the next refresh does it.
  if ((statusMenu_ && statusMenu_->isVisible()) || (statusContextMenu_ && statusContextMenu_->isVisible()))
    return;

  // Two copies, as for the app's own icon (see MenuBarExtra): one the app pops up on a left click, one
  // exported to the tray host for its right click.
  auto build = [this] {
    auto menu = std::make_unique<QMenu>();
    auto L = [this](std::string_view english, std::string_view vi,
                    const std::vector<std::string>& args = {}) {
      return QString::fromStdString(system_.language(english, vi, args));
    };
    if (std::optional<std::string> summary = line())
      menu->addAction(QString::fromStdString(*summary))->setEnabled(false);
    if (std::optional<int64_t> health = snapshot_.healthPercent()) {
      menu->addAction(L("Health: %@%% of original capacity", "Sức khoẻ: %1$@%% dung lượng ban đầu",
                        {std::to_string(*health)}))
          ->setEnabled(false);
    }
    if (snapshot_.cycleCount) {
      menu->addAction(L("Charge cycles: %@", "Chu kỳ sạc: %1$@", {std::to_string(*snapshot_.cycleCount)}))
          ->setEnabled(false);
    }
    menu->addSeparator();
    auto* openSettings = new ClosureMenuItem(
        L("Open Battery Settings…", "Mở cài đặt Pin…"),
        [open = system_.openBatterySettings] {
          if (open) open();
        },
        menu.get());
    openSettings->setEnabled(system_.batterySettingsInstalled && system_.batterySettingsInstalled());
    menu->addAction(openSettings);
    menu->addAction(new ClosureMenuItem(
        L("Hide This Battery Icon", "Ẩn biểu tượng pin này"),
        [model = QPointer<BatteryModel>(this)] {
          if (model) model->setShowIcon(false);
        },
        menu.get()));
    return menu;
  };
  std::unique_ptr<QMenu> context = build();
  statusItem_->setContextMenu(context.get());
  if (statusContextMenu_) statusContextMenu_.release()->deleteLater();
  statusContextMenu_ = std::move(context);
  if (statusMenu_) statusMenu_.release()->deleteLater();
  statusMenu_ = build();
  statusItem_->show();
}

void BatteryModel::notify(const BatteryAlert& alert) {
  platform::DesktopNotification notification{
      "Solvane",
      std::string(VelkInfo::appID),
      batteryNotificationIdentifier(secondsSinceEpoch(system_.clock())),
      alert.title(system_.language.vietnamese()),
      alert.body(system_.language.vietnamese()),
      system_.notificationIcon,
  };
  notifier_.start([this, service = system_.notifications, notification, alert] {
    if (service->deliver(notification)) return;
    QMetaObject::invokeMethod(
        this, [this, alert] { warning_.show(alert); }, Qt::QueuedConnection);
  });
  if (notificationsAllowed_ == false) warning_.show(alert);
}

std::optional<std::string> BatteryModel::line() const { return batteryLine(snapshot_, system_.language); }

void BatteryModel::pollPowerSources() {
  std::vector<platform::PropertyDictionary> sources = system_.powerSources->descriptions();
  if (sources == lastSources_) return;
  lastSources_ = std::move(sources);
  refresh();
}

void BatteryModel::popUpStatusMenu(QSystemTrayIcon::ActivationReason reason) {
  if (statusMenu_) answerTrayClick(reason, *statusMenu_);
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
