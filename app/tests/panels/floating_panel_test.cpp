#include "app/panels/floating_panel.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace solvane
