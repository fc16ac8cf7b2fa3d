#include "app/panels/floating_panel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVariant>
#include <QWindow>
#include <algorithm>

#include "app/app_info.h"
#include "core/fenn_brand.h"
#include "interface/fenn_primary_button.h"
#include "interface/fenn_theme.h"

namespace solvane {

namespace {

constexpr int kStackGap = 12;

// The panels presented so far; closed and deleted ones drop out when the next one is placed.
std::vector<QPointer<QWidget>>& presentedPanels() {
  static auto& panels = *new std::vector<QPointer<QWidget>>;
  return panels;
}

// The screen a panel is centred on. On Wayland the active one: that of the app's window in use, as
// no window there knows where the pointer or the tray is; else, and on X11, the primary screen.
QScreen* panelScreen(bool wayland) {
  if (wayland) {
    if (QWindow* focused = QGuiApplication::focusWindow(); focused && focused->screen())
      return focused->screen();
  }
  return QGuiApplication::primaryScreen();
}

Qt::WindowFlags panelFlags(bool titleBar) {
  const Qt::WindowFlags floating = Qt::Tool | Qt::WindowStaysOnTopHint;
  if (titleBar) return floating | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  // Undecorated: a title bar would offer close, minimise and maximise, and the warning must not be
  // dismissed without an answer nor stretched over the screen.
  return floating | Qt::FramelessWindowHint;
}

}  // namespace

FloatingPanel::FloatingPanel(Options options)
    : QWidget(nullptr, panelFlags(options.titleBar)),
      minimumContentHeight_(options.size.height()),
      drawsEdge_(!options.titleBar),
      onCloseRequest_(std::move(options.onCloseRequest)) {
  setWindowTitle(AppInfo::name());
  setAttribute(Qt::WA_ShowWithoutActivating, !options.takesFocus);
  setFixedSize(options.size);
  FennTheme::install(this, FennBrands::orvent());
}

void FloatingPanel::setDefaultButton(QPushButton* button) {
  button->setDefault(true);
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

void FloatingPanel::setCancelButton(QPushButton* button) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, button, &QPushButton::click);
}

void FloatingPanel::fitHeightToContent() {
  setFixedHeight(std::max(minimumContentHeight_, heightForWidth(width())));
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onCloseRequest_) QMetaObject::invokeMethod(this, onCloseRequest_, Qt::QueuedConnection);
}

void FloatingPanel::paintEvent(QPaintEvent*) {
  if (!drawsEdge_) return;
  // Without a window frame the panel needs its own edge against a window of the same colour.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QPushButton* panelButton(const std::string& title, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(QString::fromStdString(title), parent);
  button->setObjectName(QString::fromLatin1(objectName));
  // Only setDefaultButton makes a default: Return must not act on whichever button has the focus.
  button->setAutoDefault(false);
  return button;
}

QHBoxLayout* panelButtonRow(const std::vector<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  if (!buttons.empty()) FennPrimaryButtonStyle::apply(buttons.back(), false);
  return row;
}

QRect stackedPanelPlace(QSize size, const std::vector<QRect>& open, const QRect& screen) {
  QRect place(QPoint(0, 0), size);
  place.moveCenter(screen.center());
  auto overlapped = [&](const QRect& candidate) -> const QRect* {
    // Closer than the gap counts as overlapping.
    for (const QRect& other : open) {
      if (candidate.intersects(other.adjusted(0, 1 - kStackGap, 0, kStackGap - 1))) return &other;
    }
    return nullptr;
  };
  QRect below = place;
  while (const QRect* other = overlapped(below)) below.moveTop(other->bottom() + 1 + kStackGap);
  if (below.bottom() <= screen.bottom()) return below;
  QRect above = place;
  while (const QRect* other = overlapped(above)) above.moveBottom(other->top() - 1 - kStackGap);
  if (above.top() >= screen.top()) return above;
  // A tall window in the middle (the app window): beside it, right then left.
  QRect right = place;
  while (const QRect* other = overlapped(right)) right.moveLeft(other->right() + 1 + kStackGap);
  if (right.right() <= screen.right()) return right;
  QRect left = place;
  while (const QRect* other = overlapped(left)) left.moveRight(other->left() - 1 - kStackGap);
  return left.left() >= screen.left() ? left : place;
}

namespace {

constexpr const char* kPlacedAt = "solvanePlacedAt";
// The title bar a window manager adds to a decorated window, counted until the window's real frame is
// known (GNOME's is 37 px).
constexpr int kTitleBarAllowance = 40;

// Where a window stands on the screen, its title bar counted also before the window manager has said
// how tall that is.
QRect frameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  if ((window->windowFlags() & Qt::FramelessWindowHint) || frame != window->geometry()) return frame;
  return QRect(window->pos(), window->size() + QSize(0, kTitleBarAllowance));
}

// Where a window goes: see stackedPanelPlace. Put beside the others, the row as a whole is centred, those
// of the app's windows in it that are still where they were placed moving along.
void place(QWidget* window, QScreen* screen, std::vector<QRect> open) {
  auto& placed = presentedPanels();
  std::erase_if(placed, [](const QPointer<QWidget>& other) { return other.isNull(); });
  std::vector<QWidget*> shown;
  for (const QPointer<QWidget>& other : placed) {
    if (other != window && other->isVisible()) {
      open.push_back(frameOf(other));
      shown.push_back(other);
    }
  }
  if (screen) {
    const QSize frame = frameOf(window).size();
    const QRect area = screen->availableGeometry();
    QRect target = stackedPanelPlace(frame, open, area);
    QRect centred(QPoint(0, 0), frame);
    centred.moveCenter(area.center());
    if (target.top() == centred.top() && target.left() != centred.left()) {
      QRect row = target;
      std::vector<QWidget*> mates;
      for (QWidget* other : shown) {
        const QRect otherFrame = frameOf(other);
        if (otherFrame.top() < target.bottom() && otherFrame.bottom() > target.top() &&
            other->property(kPlacedAt).toPoint() == other->pos()) {
          row |= otherFrame;
          mates.push_back(other);
        }
      }
      const int shift = area.center().x() - row.center().x();
      if (area.contains(row.translated(shift, 0))) {
        target.translate(shift, 0);
        for (QWidget* other : mates) {
          other->move(other->pos() + QPoint(shift, 0));
          other->setProperty(kPlacedAt, other->pos());
        }
      }
    }
    window->setScreen(screen);
    window->move(target.topLeft());
    window->setProperty(kPlacedAt, window->pos());
  }
  if (std::find(placed.begin(), placed.end(), window) == placed.end()) placed.emplace_back(window);
}

}  // namespace

void presentPanel(QWidget* panel, bool wayland, const std::vector<QRect>& avoid) {
  place(panel, panelScreen(wayland), avoid);
  panel->show();
  panel->raise();
}

void placeWindow(QWidget* window) {
  if (window->isVisible()) return;
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  place(window, panelScreen(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))), {});
}

}  // namespace solvane
