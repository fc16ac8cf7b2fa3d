/*
 * Builds the section's rows once in the constructor and leaves all that can change later to
 * sync(). A user's change goes from a control's signal to a setter of the battery model; the
 * model's changed() signal then runs sync(), which reads settings and snapshot back into the
 * controls, texts and row visibility. The rows are tied to sync() by their object names, so a name
 * set in the constructor and the one looked up later must stay the same. The test button skips
 * that loop and hands an alert straight to the model.
 */
#include "app/settings/battery_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "app/velk_battery.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"

namespace solvane {

namespace {

// One entry of the style list. The language object picks one of the two titles for display, while
// raw travels as the item's data to the model, so rewording or translating a title leaves stored
// settings valid.
struct StyleChoice {
  std::string_view english;
  std::string_view vietnamese;
  const char* raw;
};

// The order here is the order in the combo box and may change freely, because sync() looks a style
// up by raw. Changing a raw value instead would leave settings stored under the old one without a
// match.
constexpr StyleChoice kStyles[] = {
    {"Percent beside icon", "Số % cạnh biểu tượng", "beside"},
    {"Percent inside icon", "Số % trong biểu tượng", "inside"},
    {"Icon only", "Chỉ biểu tượng", "icon"},
};

// The level a test alert names when no low level is in effect.
constexpr int64_t kDefaultTestLevel = 20;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The title comes from the parameter, not from battery_, because the base class is built before
// the members. The controls start without a parent and join the form as the body adds them.
BatterySettings::BatterySettings(BatteryModel& battery, std::function<bool()> trayShows, QWidget* parent)
    : PallisFormSection(battery.language()("Battery", "Pin"), parent),
      battery_(battery),
      trayShows_(std::move(trayShows)),
      showIcon_(new PallisSwitch),
      noTray_(new QLabel),
      style_(new QComboBox),
      alerts_(new PallisSwitch),
      low1_(new PallisStepper(kLow1Levels.minimum, kLow1Levels.maximum, 5)),
      low2_(new PallisStepper(kLow2Levels.minimum, kLow2Levels.maximum, 5)),
      highOn_(new PallisSwitch),
      high_(new PallisStepper(kHighLevels.minimum, kHighLevels.maximum, 5)),
      notificationsOff_(new QLabel),
      health_(new QLabel) {
  setObjectName(QStringLiteral("battery"));
  const AppLanguage& L = battery_.language();

  addRow(L("Show a classic battery icon in the system tray (easy to read)",
           "Hiện biểu tượng pin kiểu cũ trong khay hệ thống (dễ đọc)"),
         showIcon_)
      ->setObjectName(QStringLiteral("showIcon"));
  // Each handler passes this as the context object, so Qt drops the connection when the section is
  // destroyed and no lambda runs on a dead one.
  connect(showIcon_, &PallisSwitch::clicked, this, [this](bool on) { battery_.setShowIcon(on); });
  noTray_->setObjectName(QStringLiteral("noTray"));
  noTray_->setText(
      q(L("This desktop has no system tray to show the icon in; the battery shows in the Solvane "
          "window.",
          "Màn hình làm việc này không có khay hệ thống để hiện biểu tượng; pin hiện trong cửa "
          "sổ Solvane.")));
  noTray_->setFont(fennFont(FennTextStyle::callout));
  noTray_->setForegroundRole(QPalette::PlaceholderText);
  noTray_->setWordWrap(true);
  addRow(noTray_);

  for (const StyleChoice& choice : kStyles)
    style_->addItem(q(L(choice.english, choice.vietnamese)), QString::fromLatin1(choice.raw));
  addRow(L("Icon style", "Kiểu biểu tượng"), style_)->setObjectName(QStringLiteral("style"));
  // QComboBox emits activated for a user's pick and not for setCurrentIndex(), so sync() can't
  // write a style back through here. The item's data is what gets stored: picking the second entry
  // stores "inside".
  connect(style_, &QComboBox::activated, this,
          [this](int index) { battery_.setStyleRaw(style_->itemData(index).toString().toStdString()); });

  addRow(L("Battery alerts", "Cảnh báo pin"), alerts_)->setObjectName(QStringLiteral("alerts"));
  connect(alerts_, &PallisSwitch::clicked, this, [this](bool on) { battery_.setAlertsOn(on); });

  // The label starts empty because it contains the level itself; sync() writes it through the
  // row's name. The same goes for the rows low2, highOn and high.
  addRow(std::string(), low1_)->setObjectName(QStringLiteral("low1"));
  connect(low1_, &PallisStepper::valueChanged, this, [this](int value) { battery_.setLow1(value); });
  addRow(std::string(), low2_)->setObjectName(QStringLiteral("low2"));
  connect(low2_, &PallisStepper::valueChanged, this, [this](int value) { battery_.setLow2(value); });
  addRow(std::string(), highOn_)->setObjectName(QStringLiteral("highOn"));
  connect(highOn_, &PallisSwitch::clicked, this, [this](bool on) { battery_.setHighOn(on); });
  addRow(std::string(), high_)->setObjectName(QStringLiteral("high"));
  connect(high_, &PallisStepper::valueChanged, this, [this](int value) { battery_.setHigh(value); });

  // The button and the note share this one row, so hiding "test" when alerts are off hides both.
  auto* test = new QWidget;
  test->setObjectName(QStringLiteral("test"));
  auto* testLine = new QHBoxLayout(test);
  testLine->setContentsMargins(0, 0, 0, 0);
  testLine->setSpacing(12);
  auto* send = new QPushButton(q(L("Send Test Alert", "Gửi thông báo thử")), test);
  send->setObjectName(QStringLiteral("sendTestAlert"));
  connect(send, &QPushButton::clicked, this, &BatterySettings::sendTestAlert);
  notificationsOff_->setParent(test);
  notificationsOff_->setObjectName(QStringLiteral("notificationsOff"));
  notificationsOff_->setText(q(L("Notifications are off — alerts will appear as a window instead.",
                                 "Thông báo đang tắt — cảnh báo sẽ hiện thành cửa sổ.")));
  notificationsOff_->setFont(fennFont(FennTextStyle::callout));
  notificationsOff_->setWordWrap(true);
  // The warning colour of the scheme, which reads on the form in both.
  fennFollowTextColour(notificationsOff_, [](const FennResolved& theme) {
    return fennColor(theme.status(FennStatusKind::warning));
  });
  // The button keeps its natural size and the note, with stretch 1, wraps in the width that is
  // left. While the note is hidden, the trailing stretch takes up that width, so the button stays
  // at the start of the line.
  send->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  testLine->addWidget(send, 0, Qt::AlignVCenter);
  testLine->addWidget(notificationsOff_, 1);
  testLine->addStretch(0);
  addRow(test);

  health_->setObjectName(QStringLiteral("health"));
  health_->setFont(fennFont(FennTextStyle::callout));
  health_->setForegroundRole(QPalette::PlaceholderText);
  addRow(health_);

  // This comes last because sync() uses what row() returns without a null check: every row it asks
  // for has to be built and named by now. The direct call fills the controls before the model's
  // first signal.
  connect(&battery_, &BatteryModel::changed, this, &BatterySettings::sync);
  sync();
}

// Searches all descendants, not only direct children, so it also finds the button inside the test
// row. A name that isn't there gives null, and names must be unique within the section for the
// right widget to come back.
QWidget* BatterySettings::row(const char* name) const {
  return findChild<QWidget*>(QString::fromLatin1(name));
}

void BatterySettings::sync() {
  const AppLanguage& L = battery_.language();
  // The four blockers hold until the function returns, so setting these controls from the model
  // does not emit signals that would call the model's setters again.
  const QSignalBlocker blockShow(showIcon_);
  const QSignalBlocker blockStyle(style_);
  const QSignalBlocker blockAlerts(alerts_);
  const QSignalBlocker blockHighOn(highOn_);

  const bool showIcon = battery_.showIcon();
  // An empty function counts as a tray being there. The answer is fetched anew at each sync and
  // not watched, so a tray that comes or goes shows up here at the next sync.
  const bool tray = !trayShows_ || trayShows_();
  showIcon_->setChecked(showIcon);
  showIcon_->setEnabled(tray);
  noTray_->setVisible(!tray);
  // The style matters only while an icon can be seen, so this needs both conditions. Without a
  // tray the switch still shows its stored state, but disabled.
  row("style")->setVisible(showIcon && tray);
  // A stored style outside the three shows no choice until the user picks one.
  style_->setCurrentIndex(style_->findData(q(battery_.styleRaw())));

  const bool alertsOn = battery_.alertsOn();
  alerts_->setChecked(alertsOn);
  // A stored level outside a stepper's range shows at its nearest end, and the label says what the
  // stepper shows, so a step moves on from the number the user reads.
  low1_->setValue(
      static_cast<int>(std::clamp<int64_t>(battery_.low1(), kLow1Levels.minimum, kLow1Levels.maximum)));
  low2_->setValue(
      static_cast<int>(std::clamp<int64_t>(battery_.low2(), kLow2Levels.minimum, kLow2Levels.maximum)));
  high_->setValue(
      static_cast<int>(std::clamp<int64_t>(battery_.high(), kHighLevels.minimum, kHighLevels.maximum)));
  const int low1 = low1_->value();
  const int low2 = low2_->value();
  const int high = high_->value();
  highOn_->setChecked(battery_.highOn());
  setRowText(row("low1"),
             L("Warn when battery drops to %@%%", "Báo khi pin còn %1$@%%", {std::to_string(low1)}));
  setRowText(row("low2"), L("…and again at %@%%", "…và báo lần nữa khi còn %1$@%%", {std::to_string(low2)}));
  setRowText(row("highOn"), L("Tell me when charged to %@%% (unplug to reduce wear)",
                              "Báo khi sạc tới %1$@%% (rút sạc để pin bền hơn)", {std::to_string(high)}));
  setRowText(row("high"),
             L("Charge limit reminder: %@%%", "Mức nhắc rút sạc: %1$@%%", {std::to_string(high)}));
  // With alerts on and the charge reminder off, these four rows show and the stepper row "high"
  // stays hidden. Its level can still be read in the label of "highOn".
  for (const char* name : {"low1", "low2", "highOn", "test"}) row(name)->setVisible(alertsOn);
  row("high")->setVisible(alertsOn && battery_.highOn());
  // Only a refusal: while no answer has come the note stays away.
  notificationsOff_->setVisible(battery_.notificationsAllowed() == false);

  const BatterySnapshot& snapshot = battery_.snapshot();
  const std::optional<int64_t> healthPercent = snapshot.healthPercent();
  // The summary needs both numbers. If either is missing the label keeps its earlier text, which
  // is why the visibility below tests the same condition.
  if (healthPercent && snapshot.cycleCount) {
    health_->setText(q(L("Battery health %@%% · %@ charge cycles", "Sức khoẻ pin %1$@%% · %2$@ chu kỳ sạc",
                         {std::to_string(*healthPercent), std::to_string(*snapshot.cycleCount)})));
  }
  health_->setVisible(healthPercent && snapshot.cycleCount);
}

// Calls notify() directly, so the battery need not be at the level named. The alert takes the
// highest low level in effect: levels 10 and 25 give 25, and an empty list gives 20. The maximum
// is searched for, so the list's order doesn't matter. The percentage is the current reading and
// may differ from the level.
void BatterySettings::sendTestAlert() {
  const std::vector<int64_t>& levels = battery_.engine().rules.lowLevels;
  const int64_t level = levels.empty() ? kDefaultTestLevel : *std::max_element(levels.begin(), levels.end());
  battery_.notify(BatteryAlert{BatteryAlert::Kind::low(level), battery_.snapshot().percent, true});
}

}  // namespace solvane
