/*
 * Lays out the general settings as one form with a main section and a battery section, and keeps
 * them in step with two models. A user's change calls a setter on the awake model, and its
 * changed() signal runs syncAwake(), which reloads the controls and rewrites the note. The battery
 * model's changed() signal runs syncBattery(), which only decides what is visible. The battery
 * section has its own connection to the battery model and refreshes its own rows.
 */
#include "app/settings/general_settings.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/awake_model.h"
#include "app/settings/battery_settings.h"
#include "app/tray/menu_content.h"
#include "app/velk_battery.h"
#include "interface/fenn_text_style.h"
#include "interface/pallis_form.h"

namespace solvane {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// lidRow_, pluggedInRow_, note_ and batterySection_ are missing from the initialiser list and hold
// no valid pointer until the body assigns them. Both sync functions use them, so neither may run
// before the end of the constructor.
GeneralSettings::GeneralSettings(AwakeModel& model, BatteryModel& battery, std::function<bool()> trayShows,
                                 QWidget* parent)
    : QWidget(parent),
      model_(model),
      battery_(battery),
      keepDisplayOn_(new PallisSwitch),
      thenAction_(new QComboBox),
      minBattery_(new QComboBox),
      launchAtLogin_(new PallisSwitch),
      lidClosed_(new PallisSwitch),
      pluggedIn_(new PallisSwitch) {
  setObjectName(QStringLiteral("general"));
  const AppLanguage& L = model_.language();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* form = new PallisForm(this);
  column->addWidget(form);

  PallisFormSection* main = form->addSection();
  main->addRow(L("Keep display on while keeping awake", "Giữ cả màn hình sáng khi giữ thức"), keepDisplayOn_);
  connect(keepDisplayOn_, &PallisSwitch::clicked, this, [this](bool on) { model_.setKeepDisplayOn(on); });

  for (const AfterActionChoice& choice : afterActionChoices(L, "Do nothing", "Shut down"))
    thenAction_->addItem(q(choice.title), q(choice.raw));
  main->addRow(L("When a timed session ends", "Khi phiên giữ thức kết thúc"), thenAction_);
  // Only a user's pick emits activated, so the setCurrentIndex() calls in syncAwake() don't come
  // back here as writes. This is why the two combo boxes need no signal blocker there.
  connect(thenAction_, &QComboBox::activated, this,
          [this](int index) { model_.setThenRaw(thenAction_->itemData(index).toString().toStdString()); });

  // The percentages are numbers, not texts to translate.
  for (int percent : kBatteryFloors)
    minBattery_->addItem(percent == 0 ? q(L("Never", "Không bao giờ")) : QString::number(percent) + '%',
                         percent);
  main->addRow(L("On battery, stop at", "Đang dùng pin, dừng khi còn"), minBattery_);
  // The percentage stored as the item's data goes to the model, not the index: the third entry
  // stores 10, and "Never" stores 0.
  connect(minBattery_, &QComboBox::activated, this,
          [this](int index) { model_.setMinBattery(minBattery_->itemData(index).toInt()); });

  main->addRow(L("Open Solvane at login", "Mở Solvane cùng máy"), launchAtLogin_);
  connect(launchAtLogin_, &PallisSwitch::clicked, this, [this](bool on) {
    model_.setLaunchAtLogin(on);
    // The model publishes only a change; a refused one leaves the switch to be put back here.
    syncAwake();
  });

  // The returned row is kept, and not just the switch, so that syncAwake() can hide the label
  // together with its control.
  lidRow_ = main->addRow(L("Also when the lid is closed", "Cả khi gập máy"), lidClosed_);
  connect(lidClosed_, &PallisSwitch::clicked, this,
          [this](bool on) { model_.setKeepAwakeWithLidClosed(on); });
  pluggedInRow_ = main->addRow(L("Keep awake while plugged in", "Giữ thức khi đang cắm sạc"), pluggedIn_);
  connect(pluggedIn_, &PallisSwitch::clicked, this,
          [this](bool on) { model_.setKeepAwakeWhilePluggedIn(on); });

  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("note"));
  note_->setFont(fennFont(FennTextStyle::callout));
  note_->setForegroundRole(QPalette::PlaceholderText);
  note_->setWordWrap(true);
  main->addRow(note_);

  // trayShows is moved into the battery section and must not be used in this constructor after
  // this line.
  batterySection_ = new BatterySettings(battery_, std::move(trayShows));
  form->addSection(batterySection_);

  connect(&model_, &AwakeModel::changed, this, &GeneralSettings::syncAwake);
  connect(&battery_, &BatteryModel::changed, this, &GeneralSettings::syncBattery);
  // Both run once by hand, as the models signal changes only and the controls would otherwise
  // start with default states.
  syncAwake();
  syncBattery();
}

// Reloads everything at once, whatever changed. Each switch is blocked before it is set, so
// showing the model's value does not count as a change to it.
void GeneralSettings::syncAwake() {
  const QSignalBlocker blockDisplay(keepDisplayOn_);
  const QSignalBlocker blockLogin(launchAtLogin_);
  keepDisplayOn_->setChecked(model_.keepDisplayOn());
  launchAtLogin_->setChecked(model_.launchAtLogin());
  // A stored value outside the choices shows none selected, and stays stored until a pick.
  thenAction_->setCurrentIndex(thenAction_->findData(q(model_.thenRaw())));
  // findData() gives -1 for a percentage that is not among the floors. A stored 25, for example,
  // leaves the box without a selection.
  minBattery_->setCurrentIndex(minBattery_->findData(model_.minBattery()));
  const QSignalBlocker blockLid(lidClosed_);
  const QSignalBlocker blockPlug(pluggedIn_);
  lidClosed_->setChecked(model_.keepAwakeWithLidClosed());
  pluggedIn_->setChecked(model_.keepAwakeWhilePluggedIn());
  lidRow_->setVisible(model_.hasLid());

  const AppLanguage& L = model_.language();
  // The lid is spoken of only where there is one, and then as its setting has it.
  std::string note;
  // The lid is checked first, so a lid setting still stored on a machine without one does not
  // reach the text. With a lid, the setting chooses between the other two notes.
  if (!model_.hasLid()) {
    note = L("Quitting Solvane stops keeping the computer awake.", "Thoát Solvane là thôi giữ thức.");
  } else if (model_.keepAwakeWithLidClosed()) {
    note =
        L("Closing the lid keeps the computer awake while a session runs (on battery, down to "
          "the battery floor). Quitting Solvane stops keeping the computer awake.",
          "Trong phiên giữ thức, gập máy thì máy vẫn thức (khi dùng pin, đến mức pin đã "
          "chọn). Thoát Solvane là thôi giữ thức.");
  } else {
    note =
        L("Closing the lid sleeps the computer unless “Also when the lid is closed” is on. Quitting "
          "Solvane stops keeping the computer awake.",
          "Gập máy thì máy ngủ, trừ khi bật “Cả khi gập máy”. Thoát Solvane là thôi giữ thức.");
  }
  note_->setText(q(note));
}

// Hiding the plugged-in row leaves its setting alone; the switch's state comes from syncAwake().
// Both widgets follow the same reading, so they appear and disappear together.
void GeneralSettings::syncBattery() {
  const bool hasBattery = battery_.snapshot().hasBattery;
  batterySection_->setVisible(hasBattery);
  pluggedInRow_->setVisible(hasBattery);
}

}  // namespace solvane
