#include "app/tray/menu_bar_extra.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdio>

#include "app/awake_model.h"
#include "app/tray/status_icons.h"
#include "app/tray/tray_host.h"
#include "interface/fenn_theme.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

QColor menuTextColour(const QMenu& menu) { return menu.palette().color(QPalette::WindowText); }

}  // namespace

MenuBarExtra::MenuBarExtra(AwakeModel& model, TrayHost& host, MenuPlatform platform, BatteryLine batteryLine,
                           DarkScheme darkScheme, QObject* parent)
    : QObject(parent),
      model_(model),
      platform_(std::move(platform)),
      batteryLine_(std::move(batteryLine)),
      darkScheme_(std::move(darkScheme)),
      icon_(host, host.present()) {
  icon_.setMenus(std::make_unique<QMenu>(), std::make_unique<QMenu>());
  menu_ = icon_.menu();
  contextMenu_ = icon_.contextMenu();
  menu_->installEventFilter(this);
  connect(menu_, &QMenu::aboutToShow, this, &MenuBarExtra::aboutToShow);
  connect(contextMenu_, &QMenu::aboutToShow, this, [this] {
    if (contextStale_) buildContextMenu();
  });
  // A second copy quits at once and says so itself.
  if (!icon_.tray() && !model_.quitsAsSecondCopy())
    std::fputs(
        "Solvane: no system tray is available; running without the tray icon, in the Solvane window.\n",
        stderr);
  connect(&icon_, &TrayIcon::trayMade, this, [this] {
    shownSymbol_.clear();
    updateIcon();
  });
  connect(&model_, &AwakeModel::changed, this, &MenuBarExtra::scheduleUpdate);
  // This Qt has no signal for a change of the desktop's scheme; the palette that follows it says so.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // The icon registers with the host before the menus are filled: the host reads the icon and the
  // menus only once the event loop runs, after this returns, so it never sees them empty.
  updateIcon();
  icon_.show();
  rebuild();
}

MenuBarExtra::~MenuBarExtra() = default;

std::string MenuBarExtra::accessibilityLabel() const {
  const AppLanguage& L = model_.language();
  return model_.isAwake() ? L("Solvane: keeping the computer awake", "Solvane: đang giữ máy thức")
                          : L("Solvane: off", "Solvane: tắt");
}

QString MenuBarExtra::toolTip() const {
  std::string text = accessibilityLabel() + "\n" + model_.statusLine();
  if (model_.upcomingLine()) text += "\n" + *model_.upcomingLine();
  if (model_.lastEndedLine()) text += "\n" + *model_.lastEndedLine();
  return QString::fromStdString(text);
}

void MenuBarExtra::scheduleUpdate() {
  if (updatePending_) return;
  updatePending_ = true;
  QMetaObject::invokeMethod(this, &MenuBarExtra::update, Qt::QueuedConnection);
}

void MenuBarExtra::checkBattery() {
  if (batteryLine_ && batteryLine_() != shownBatteryLine_) scheduleUpdate();
}

void MenuBarExtra::rebuild() {
  updatePending_ = false;
  rebuildOnShow_ = false;
  shownBatteryLine_ = batteryLine_ ? batteryLine_() : std::nullopt;
  builtForColour_ = menuTextColour(*menu_);
  buildMenuContent(*menu_, model_, shownBatteryLine_, platform_);
  rebuildContextMenu();
  updateIcon();
}

bool MenuBarExtra::darkScheme() const {
  return darkScheme_ ? darkScheme_() : paletteIsDark(QGuiApplication::palette());
}

void MenuBarExtra::buildContextMenu() {
  contextStale_ = false;
  setMenuDrawnByHost(*contextMenu_, darkScheme());
  buildMenuContent(*contextMenu_, model_, shownBatteryLine_, platform_);
  for (QAction* action : contextMenu_->actions()) action->setShortcut(QKeySequence());
}

void MenuBarExtra::rebuildContextMenu() {
  // The copy is only ever open as a widget where the tray is an XEmbed one; it is rebuilt on its next
  // showing then.
  if (contextMenu_->isVisible()) {
    contextStale_ = true;
  } else {
    buildContextMenu();
  }
}

void MenuBarExtra::update() {
  updatePending_ = false;
  shownBatteryLine_ = batteryLine_ ? batteryLine_() : std::nullopt;
  if (!updateMenuContent(*menu_, model_, shownBatteryLine_)) {
    if (!menu_->isVisible()) {
      rebuild();  // both menus and the icon
      return;
    }
    rebuildOnShow_ = true;
  }
  if (!updateMenuContent(*contextMenu_, model_, shownBatteryLine_)) rebuildContextMenu();
  updateIcon();
}

void MenuBarExtra::updateIcon() {
  if (!icon_.tray()) return;
  // The icon theme's picture by name for the host, with pixmaps for one that does not find it.
  // The display flag is the running session's own: an agent's session may keep it on whatever the
  // setting for the menu's sessions says.
  const std::optional<AwakeSession>& session = model_.engine().state().session;
  const StatusIcon status = statusIconFor(session.has_value(), session && session->request.keepDisplayOn);
  const std::string name = statusIconName(status);
  const bool dark = darkScheme();
  if (name != shownSymbol_ || dark != shownDark_) {
    icon_.setIcon(statusTrayIcon(status, dark));
    shownSymbol_ = name;
    shownDark_ = dark;
  }
  icon_.setToolTip(toolTip());
}

void MenuBarExtra::aboutToShow() {
  // The desktop's look may have changed since the symbols were drawn.
  if (rebuildOnShow_ || menuTextColour(*menu_) != builtForColour_) rebuild();
}

void MenuBarExtra::activate(QSystemTrayIcon::ActivationReason reason) { icon_.activate(reason); }

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance()) {
    if (event->type() == QEvent::ApplicationPaletteChange) updateIcon();
    return false;
  }
  // An open popup menu keeps the keyboard, and with it the shortcuts it shows (Ctrl+S, Ctrl+Q); the
  // shortcut machinery does not reach a menu that belongs to no window, so the menu answers them.
  if (watched == menu_ && event->type() == QEvent::KeyPress) {
    if (QAction* action = entryForShortcut(*menu_, static_cast<QKeyEvent*>(event)->keyCombination())) {
      menu_->hide();
      action->trigger();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace solvane
