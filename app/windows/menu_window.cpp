#include "app/windows/menu_window.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/awake_model.h"
#include "app/panels/floating_panel.h"

namespace solvane {

namespace {

// Shows `action` on its button as the menu shows the entry.
void syncButton(QPushButton* button, QAction* action) {
  QString text = action->text();
  // A check mark reads like the menu's; a flat button shows no pressed state of its own. A submenu's
  // button draws its own arrow.
  if (action->isCheckable() && action->isChecked()) text = QStringLiteral("✓ ") + text;
  if (button->text() != text) button->setText(text);
  button->setIcon(action->icon());
  button->setEnabled(action->isEnabled());
  button->setToolTip(action->shortcut().isEmpty() ? QString()
                                                  : action->shortcut().toString(QKeySequence::NativeText));
}

// A flat, left-aligned button that shows an action as its menu entry does and runs it when clicked.
QPushButton* entryButton(QAction* action, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"));
  button->setFocusPolicy(Qt::TabFocus);
  button->setProperty("entry", QVariant::fromValue(action));
  syncButton(button, action);
  QObject::connect(action, &QAction::changed, button, [button, action] { syncButton(button, action); });
  if (QMenu* submenu = action->menu()) {
    button->setMenu(submenu);
  } else {
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
  }
  return button;
}

}  // namespace

MenuWindow::MenuWindow(AwakeModel& model, MenuPlatform platform, BatteryLine batteryLine)
    : model_(model),
      platform_(std::move(platform)),
      batteryLine_(std::move(batteryLine)),
      content_(std::make_unique<QMenu>()) {
  setWindowTitle(AppInfo::name());
  setObjectName(QStringLiteral("menuWindow"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(8, 8, 8, 8);
  layout_->setSpacing(0);
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
  }
  connect(&model_, &AwakeModel::changed, this, &MenuWindow::scheduleUpdate);
  rebuild();
}

MenuWindow::~MenuWindow() {
  // The buttons hold the content's actions; they go first.
  delete entries_;
  entries_ = nullptr;
}

void MenuWindow::present() {
  placeWindow(this);
  show();
  raise();
  activateWindow();
}

QPushButton* MenuWindow::button(const QString& text) const {
  for (auto* button : entries_->findChildren<QPushButton*>()) {
    for (QAction* action : content_->actions()) {
      if (action->text() == text && button->property("entry").value<QAction*>() == action) return button;
    }
  }
  return nullptr;
}

void MenuWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The entries' symbols and styled buttons keep the colours of the scheme they were made in: the
  // desktop's scheme changed, they are made anew.
  if (event->type() == QEvent::PaletteChange && !redrawPending_) {
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          redrawPending_ = false;
          if (QApplication::activePopupWidget() == nullptr) rebuild();
        },
        Qt::QueuedConnection);
  }
}

void MenuWindow::scheduleUpdate() {
  if (updatePending_) return;
  updatePending_ = true;
  QMetaObject::invokeMethod(this, &MenuWindow::update, Qt::QueuedConnection);
}

void MenuWindow::update() {
  updatePending_ = false;
  const std::optional<std::string> battery = batteryLine_ ? batteryLine_() : std::nullopt;
  if (updateMenuContent(*content_, model_, battery)) {
    // A check mark set in place may have been set quietly, without the action's change signal.
    for (auto* button : entries_->findChildren<QPushButton*>()) {
      if (auto* action = button->property("entry").value<QAction*>()) syncButton(button, action);
    }
    return;
  }
  // A submenu open from the window holds actions a rebuild would take away; the rebuild waits for it.
  if (QApplication::activePopupWidget() != nullptr) {
    updatePending_ = true;
    QTimer::singleShot(200, this, &MenuWindow::update);
    return;
  }
  rebuild();
}

void MenuWindow::rebuild() {
  buildMenuContent(*content_, model_, batteryLine_ ? batteryLine_() : std::nullopt, platform_);
  showEntries();
}

void MenuWindow::showEntries() {
  delete entries_;
  entries_ = new QWidget(this);
  auto* column = new QVBoxLayout(entries_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QAction* action : content_->actions()) {
    if (action->isSeparator()) {
      auto* line = new QFrame(entries_);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      column->addWidget(line);
      continue;
    }
    column->addWidget(entryButton(action, entries_));
  }
  layout_->addWidget(entries_);
}

void MenuWindow::keyPressEvent(QKeyEvent* event) {
  // The entries' shortcuts (Ctrl+S, Ctrl+, and Ctrl+Q) work while the window has the keyboard; the
  // actions belong to a menu that is never shown, which Qt's shortcuts do not reach.
  if (QAction* action = entryForShortcut(*content_, event->keyCombination())) {
    action->trigger();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MenuWindow::setHint(const std::optional<std::string>& text, const std::string& buttonTitle,
                         std::function<void()> action) {
  if (hint_ != nullptr) {
    // Its own button may be what asked for this.
    hint_->hide();
    hint_->deleteLater();
    hint_ = nullptr;
  }
  if (!text) return;
  hint_ = new QWidget(this);
  hint_->setObjectName(QStringLiteral("trayHint"));
  auto* row = new QVBoxLayout(hint_);
  row->setContentsMargins(8, 4, 8, 8);
  auto* label = new QLabel(QString::fromStdString(*text), hint_);
  label->setWordWrap(true);
  row->addWidget(label);
  auto* button = new QPushButton(QString::fromStdString(buttonTitle), hint_);
  button->setObjectName(QStringLiteral("trayHintButton"));
  connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  row->addWidget(button, 0, Qt::AlignLeft);
  layout_->insertWidget(0, hint_);
}

}  // namespace solvane
