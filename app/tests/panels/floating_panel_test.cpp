#include "app/panels/floating_panel.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

namespace solvane {
namespace {

TEST(FloatingPanelTest, PanelsOpenAtOnceAreStackedNotOverlaid) {
  const QRect screen(0, 0, 1000, 800);
  const QRect warning(300, 325, 400, 150);  // centred
  const QRect alert(310, 487, 380, 120);    // below the warning, 12 apart
  struct Row {
    const char* name;
    QSize size;
    std::vector<QRect> open;
    QRect place;
  };
  const Row rows[] = {
      {.name = "alone: centred", .size = {400, 150}, .open = {}, .place = warning},
      {.name = "below the one in the middle", .size = {380, 120}, .open = {warning}, .place = alert},
      {.name = "below both",
       .size = {420, 150},
       .open = {warning, alert},
       .place = QRect(290, 619, 420, 150)},
      {.name = "a panel elsewhere is left alone",
       .size = {400, 150},
       .open = {QRect(0, 0, 200, 100)},
       .place = warning},
      {.name = "no room below: above",
       .size = {400, 150},
       .open = {QRect(300, 325, 400, 470)},
       .place = QRect(300, 163, 400, 150)},
      // The app window standing in for the tray icon, as tall as the screen allows.
      {.name = "no room above or below: to the right",
       .size = {400, 150},
       .open = {QRect(450, 100, 100, 600)},
       .place = QRect(562, 325, 400, 150)},
      {.name = "no room to the right either: to the left",
       .size = {400, 150},
       .open = {QRect(500, 100, 200, 600)},
       .place = QRect(88, 325, 400, 150)},
      {.name = "no room anywhere: centred",
       .size = {400, 150},
       .open = {QRect(100, 50, 800, 700)},
       .place = warning},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stackedPanelPlace(row.size, row.open, screen), row.place);
  }
}

// The app window and a panel opened after it: both centred across the screen, the panel clear of the
// window; a window shown again stays where it was left.
TEST(FloatingPanelTest, WindowsAndPanelsOpenCentredAndApart) {
  // A frame the platform adds after the placing moves the centre by its width.
  const int frame = 4;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  window.resize(360, 300);
  placeWindow(&window);
  window.show();
  EXPECT_NEAR(window.frameGeometry().center().x(), screen.center().x(), frame);
  EXPECT_NEAR(window.frameGeometry().center().y(), screen.center().y(), 40);

  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  panel.resize(300, 120);
  presentPanel(&panel, false);
  EXPECT_NEAR(panel.frameGeometry().center().x(), screen.center().x(), frame);
  EXPECT_FALSE(panel.frameGeometry().intersects(window.frameGeometry()));
  EXPECT_TRUE(screen.contains(panel.frameGeometry()));

  window.move(screen.topLeft() + QPoint(5, 5));
  const QPoint left = window.pos();
  placeWindow(&window);
  EXPECT_EQ(window.pos(), left);
  panel.hide();
  window.hide();
  placeWindow(&window);
  EXPECT_NEAR(window.frameGeometry().center().x(), screen.center().x(), 1)
      << "hidden and shown again: placed anew";
}

// A window as tall as the screen leaves room only beside it: the panel goes there, and the two are centred
// as a row.
TEST(FloatingPanelTest, APanelBesideATallWindowCentresTheRow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(300, screen.height() - 20);
  placeWindow(&window);
  window.show();
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  panel.resize(200, 120);
  presentPanel(&panel, false);
  const QRect a = window.frameGeometry();
  const QRect b = panel.frameGeometry();
  EXPECT_FALSE(a.intersects(b));
  EXPECT_EQ(b.left(), a.right() + 1 + 12) << "beside it, 12 apart";
  EXPECT_NEAR((a | b).center().x(), screen.center().x(), 1);
  EXPECT_TRUE(screen.contains(a | b));
}

}  // namespace
}  // namespace solvane
