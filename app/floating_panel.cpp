#include "app/floating_panel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/fenn_brand.h"
#include "interface/fenn_theme.h"

namespace solvane {

QWidget* makeFloatingPanel(int width, int height, bool closable) {
  Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closable) flags |= Qt::WindowCloseButtonHint;
  auto* panel = new QWidget(nullptr, flags);
  panel->setWindowTitle(QStringLiteral("Solvane"));
  panel->setAttribute(Qt::WA_ShowWithoutActivating);
  panel->resize(width, height);
  FennTheme::install(panel, FennBrands::orvent());
  return panel;
}

void presentPanel(QWidget* panel) {
  panel->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = panel->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    panel->move(frame.topLeft());
  }
  panel->show();
  panel->raise();
}

}  // namespace solvane
