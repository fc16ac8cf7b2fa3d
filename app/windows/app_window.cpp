#include "app/windows/app_window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <algorithm>
#include <vector>

#include "app/panels/floating_panel.h"
#include "core/fenn_brand.h"
#include "engine/velk_info.h"
#include "interface/fenn_theme.h"

namespace solvane {

namespace {

// Keeps the app's name after the window's title, also when the content retitles itself; a title
// that names the app already (the settings window's) stays as it is.
class TitleNamer : public QObject {
 public:
  explicit TitleNamer(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
    name(window);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) name(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  static void name(QWidget* window) {
    const QString title = window->windowTitle();
    const QString app = QString::fromUtf8(VelkInfo::appName.data(), VelkInfo::appName.size());
    if (!title.isEmpty() && !title.contains(app)) {
      window->setWindowTitle(title + AppWindow::titleSuffix());
    }
  }
};

}  // namespace

AppWindow::~AppWindow() { delete window_.data(); }

QString AppWindow::titleSuffix() {
  return QStringLiteral(" — ") + QString::fromUtf8(VelkInfo::appName.data(), VelkInfo::appName.size());
}

QWidget* AppWindow::open() {
  if (!window_) {
    window_ = make_();
    window_->setAttribute(Qt::WA_DeleteOnClose);
    FennTheme::install(window_, FennBrands::orvent());
    new TitleNamer(window_);
    addKeys(window_);
  }
  placeWindow(window_);
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (const auto* typing = dynamic_cast<const TypingTarget*>(window_.data())) {
    typing->typingTarget()->setFocus(Qt::ActiveWindowFocusReason);
  }
  return window_;
}

void AppWindow::addKeys(QWidget* window) const {
  std::vector<QKeySequence> closing{QKeySequence(Qt::CTRL | Qt::Key_W)};
  // A second Escape shortcut would make both ambiguous, and so dead.
  const QKeySequence escape(Qt::Key_Escape);
  const auto buttons = window->findChildren<QAbstractButton*>();
  if (std::none_of(buttons.begin(), buttons.end(),
                   [&](const QAbstractButton* button) { return button->shortcut() == escape; })) {
    closing.push_back(escape);
  }
  for (const QKeySequence& keys : closing) {
    QObject::connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
  }
  if (openSettings_) {
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window), &QShortcut::activated,
                     window, openSettings_);
  }
}

}  // namespace solvane
