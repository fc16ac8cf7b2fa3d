/*
 * Checks that an AppWindow calls its factory only when no window is open, hands back the open one
 * otherwise, and lets go of it on close or when the slot itself is destroyed.
 */
#include "app/windows/app_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "interface/fenn_theme.h"

namespace solvane {
namespace {

TEST(AppWindowTest, OpensOnceRaisesTheOpenWindowAndMakesAFreshOneAfterClose) {
  int made = 0;
  AppWindow slot([&] {
    ++made;
    return new QLabel(QStringLiteral("content"));
  });
  EXPECT_EQ(slot.window(), nullptr);

  QWidget* first = slot.open();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(slot.open(), first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(FennTheme::brandFor(first).name, FennBrands::orvent().name);

  first->close();
  // close() leaves the deletion as a posted event, so it is delivered by hand here before the slot
  // is asked again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(slot.window(), nullptr);

  QWidget* second = slot.open();
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(second->isVisible());
}

TEST(AppWindowTest, TheSlotTakesItsOpenWindowWithIt) {
  QPointer<QWidget> shown;
  {
    AppWindow slot([] { return new QLabel(QStringLiteral("content")); });
    shown = slot.open();
  }
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace solvane
