#include "app/floating_panel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "core/fenn_brand.h"
#include "interface/fenn_theme.h"

namespace solvane {

namespace {

constexpr int kStackGap = 12;

// The panels presented so far; closed and deleted ones drop out when the next one is placed.
std::vector<QPointer<QWidget>>& presentedPanels() {
  static auto& panels = *new std::vector<QPointer<QWidget>>;
  return panels;
}

}  // namespace

FloatingPanel::FloatingPanel(QSize size, std::function<void()> onCloseRequest)
    // Undecorated: a title bar would offer close, minimise and maximise, and the warning must not be
    // dismissed without an answer nor stretched over the screen.
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      onCloseRequest_(std::move(onCloseRequest)) {
  setWindowTitle(QStringLiteral("Solvane"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(size);
  FennTheme::install(this, FennBrands::orvent());
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onCloseRequest_) QMetaObject::invokeMethod(this, onCloseRequest_, Qt::QueuedConnection);
}

void FloatingPanel::paintEvent(QPaintEvent*) {
  // Without a window frame the panel needs its own edge against a window of the same colour.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

FloatingPanel* makeFloatingPanel(int width, int height, std::function<void()> onCloseRequest) {
  return new FloatingPanel(QSize(width, height), std::move(onCloseRequest));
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
  return above.top() >= screen.top() ? above : place;
}

void presentPanel(QWidget* panel) {
  auto& panels = presentedPanels();
  std::vector<QRect> open;
  std::erase_if(panels, [](const QPointer<QWidget>& other) { return other.isNull(); });
  for (const QPointer<QWidget>& other : panels) {
    if (other != panel && other->isVisible()) open.push_back(other->frameGeometry());
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect frame = panel->frameGeometry();
    panel->move(stackedPanelPlace(frame.size(), open, screen->availableGeometry()).topLeft());
  }
  if (std::find(panels.begin(), panels.end(), panel) == panels.end()) panels.emplace_back(panel);
  panel->show();
  panel->raise();
}

}  // namespace solvane
