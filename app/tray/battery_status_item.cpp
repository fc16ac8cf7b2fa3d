#include "app/tray/battery_status_item.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "app/battery_icon.h"
#include "app/tray/status_icons.h"
#include "battery/battery_icon_layout.h"

namespace solvane {

ClosureMenuItem::ClosureMenuItem(const QString& title, std::function<void()> run, QObject* parent)
    : QAction(title, parent), run(std::move(run)) {
  connect(this, &QAction::triggered, this, &ClosureMenuItem::fire);
}

void ClosureMenuItem::fire() {
  if (run) run();
}

BatteryStatusItem::BatteryStatusItem(BatteryModel& model, TrayHost& host, std::function<bool()> trayAvailable,
                                     QObject* parent)
    : QObject(parent), model_(model), host_(host), trayAvailable_(std::move(trayAvailable)) {
  connect(&model, &BatteryModel::changed, this, &BatteryStatusItem::update);
  // A change of the desktop's scheme comes as one of the palette; the next reading may be minutes away.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  update();
}

bool BatteryStatusItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange && icon_ &&
      model_.trayLook() != shownLook_)
    update();
  return QObject::eventFilter(watched, event);
}

BatteryStatusItem::~BatteryStatusItem() { delete icon_.data(); }

void BatteryStatusItem::update() {
  if (!model_.showIcon() || !model_.snapshot().hasBattery) {
    if (icon_) {
      TrayIcon* icon = icon_;
      icon_ = nullptr;
      icon->hide();
      // Its menu may be the one whose entry got us here.
      icon->deleteLater();
    }
    return;
  }
  if (!icon_) {
    if (!trayAvailable_ || !trayAvailable_()) return;
    icon_ = new TrayIcon(host_, true, this);
  }
  QIcon trayIcon;
  const BatteryIcon::Style style = batteryIconStyle(model_.styleRaw());
  const TrayLook look = model_.trayLook();
  shownLook_ = look;
  const int64_t lowLevel = batteryIconLowLevel(model_.engine().rules);
  for (int side : {16, 22, 24, 32, 48})
    trayIcon.addPixmap(
        QPixmap::fromImage(BatteryIcon::trayImage(model_.snapshot(), style, lowLevel, look, side)));
  // The battery alone is a picture the symbolic themes have; a number, or a low battery's red, is ours.
  const bool themed =
      style == BatteryIcon::Style::iconOnly && !batteryIconLabel(model_.snapshot(), lowLevel).low;
  icon_->setIcon(themed ? namedTrayIcon(batteryIconName(model_.snapshot()), trayIcon) : trayIcon);
  icon_->setToolTip(model_.icon().accessibleDescription);
  // Replacing a menu while it is open would close it under the user; the next refresh does it.
  if (icon_->menuOpen()) return;

  // Two copies (see TrayIcon): one the app pops up on a left click, one exported to the tray host for
  // its right click.
  auto build = [this] {
    auto menu = std::make_unique<QMenu>();
    auto L = [this](std::string_view english, std::string_view vi,
                    const std::vector<std::string>& args = {}) {
      return QString::fromStdString(model_.language()(english, vi, args));
    };
    if (std::optional<std::string> summary = model_.line())
      menu->addAction(QString::fromStdString(*summary))->setEnabled(false);
    if (std::optional<int64_t> health = model_.snapshot().healthPercent()) {
      menu->addAction(L("Health: %@%% of original capacity", "Sức khoẻ: %1$@%% dung lượng ban đầu",
                        {std::to_string(*health)}))
          ->setEnabled(false);
    }
    if (model_.snapshot().cycleCount) {
      menu->addAction(
              L("Charge cycles: %@", "Chu kỳ sạc: %1$@", {std::to_string(*model_.snapshot().cycleCount)}))
          ->setEnabled(false);
    }
    menu->addSeparator();
    auto* openSettings = new ClosureMenuItem(
        L("Open Battery Settings…", "Mở cài đặt Pin…"),
        [model = QPointer<BatteryModel>(&model_)] {
          if (model) model->openBatterySettings();
        },
        menu.get());
    openSettings->setEnabled(model_.batterySettingsInstalled());
    menu->addAction(openSettings);
    menu->addAction(new ClosureMenuItem(
        L("Hide This Battery Icon", "Ẩn biểu tượng pin này"),
        [model = QPointer<BatteryModel>(&model_)] {
          if (model) model->setShowIcon(false);
        },
        menu.get()));
    return menu;
  };
  std::unique_ptr<QMenu> context = build();
  icon_->setMenus(build(), std::move(context));
  icon_->show();
}

}  // namespace solvane
