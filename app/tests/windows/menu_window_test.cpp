/*
 * Compares the MenuWindow with the menu of a MenuBarExtra built on the same model, then works the
 * window by button and by key. The small readers below turn both sides into lists of strings, so
 * one comparison covers the texts, the order and the separators. Button pointers are kept across
 * model changes to tell an update in place from a rebuild.
 */
#include "app/windows/menu_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/tests/app_test_support.h"
#include "app/tray/menu_bar_extra.h"
#include "app/tray/session_notifier.h"
#include "app/tray/tray_host.h"
#include "platform/testing/fake_desktop_notifications.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

// The window's entries as a person reads them, top to bottom: a button's text without its check
// mark and submenu arrow, "---" for a line.
std::vector<std::string> windowEntries(MenuWindow& window) {
  std::vector<std::string> out;
  for (QAction* action : window.content().actions()) {
    if (action->isSeparator()) {
      out.emplace_back("---");
      continue;
    }
    // An action for which no button is found becomes a placeholder, so the comparison with
    // menuEntries() shows the gap instead of passing over it.
    QPushButton* button = window.button(action->text());
    out.push_back(button != nullptr ? action->text().toStdString() : "(no button)");
  }
  return out;
}

// Writes separators the same way as windowEntries(), so the two lists can be compared element by
// element.
std::vector<std::string> menuEntries(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions())
    out.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  return out;
}

// An action without a "symbol" property adds an empty string rather than being skipped, which
// keeps the positions in step with the entries.
std::vector<std::string> symbols(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions()) out.push_back(action->property("symbol").toString().toStdString());
  return out;
}

TEST(MenuWindowTest, HoldsWhatTheMenuHoldsAndFollowsTheModelInPlace) {
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, harness.host, MenuPlatform{});
  MenuWindow window(*model, MenuPlatform{});
  EXPECT_EQ(window.windowTitle(), "Solvane");
  EXPECT_EQ(windowEntries(window), menuEntries(extra.menu()));
  EXPECT_EQ(symbols(window.content()), symbols(extra.menu()));

  // Starting a session changes the set of entries (Stop appears): both are built anew alike.
  model->start();
  settle();
  EXPECT_EQ(windowEntries(window), menuEntries(extra.menu()));
  // Kept for the last check of the test: the same address later on means that the button was not
  // rebuilt.
  QPushButton* stop = window.button("Stop Keeping Awake");
  ASSERT_NE(stop, nullptr);

  // A change that keeps the entries updates the same buttons' texts and check marks.
  QPushButton* display = window.button("Keep Display On");
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->text().startsWith(QStringLiteral("✓")));
  model->setKeepDisplayOn(true);
  settle();
  // The lookup goes by the entry's own text, not by what the button shows: "Keep Display On" still
  // finds the button once its text starts with a check mark.
  EXPECT_EQ(window.button("Keep Display On"), display);
  EXPECT_TRUE(display->text().startsWith(QStringLiteral("✓")));
  EXPECT_EQ(window.button("Stop Keeping Awake"), stop);
}

TEST(MenuWindowTest, EntriesWorkAndEscapeOrCtrlWCloseWithoutQuitting) {
  struct Row {
    const char* name;
    QKeySequence keys;
  };
  for (const Row& row :
       {Row{"Escape", QKeySequence(Qt::Key_Escape)}, Row{"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W)}}) {
    SCOPED_TRACE(row.name);
    // Model and window are made afresh for each key, because every pass ends with its window
    // closed.
    ModelHarness harness;
    auto model = harness.make();
    int terminated = 0;
    int whyOpened = 0;
    // The callbacks are given by position: the first is run by the status entry, the fourth counts
    // requests to quit, and the two between are left empty.
    MenuWindow window(*model, {[&] { ++whyOpened; }, {}, {}, [&] { ++terminated; }});
    window.present();
    // Shortcuts reach only an active window, so the keys below have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A submenu's entry starts a session; the window's Stop (and its Ctrl+S) ends it.
    QPushButton* keepAwake = window.button("Keep Awake");
    ASSERT_NE(keepAwake, nullptr);
    ASSERT_NE(keepAwake->menu(), nullptr);
    // Triggering the action directly spares the test from popping up the submenu.
    keepAwake->menu()->actions().front()->trigger();  // "Indefinitely"
    settle();
    EXPECT_TRUE(model->engine().isAwake());
    ASSERT_NE(window.button("Stop Keeping Awake"), nullptr);
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_S));
    settle();
    EXPECT_FALSE(model->engine().isAwake());
    // The status line is itself an entry, looked up by its present text, so it has to be read
    // after the session has ended.
    window.button(QString::fromStdString(model->statusLine()))->click();
    EXPECT_EQ(whyOpened, 1);

    QTest::keySequence(&window, row.keys);
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(terminated, 0);
  }
}

TEST(MenuWindowTest, HintComesAndGoes) {
  ModelHarness harness;
  auto model = harness.make();
  MenuWindow window(*model, MenuPlatform{});
  int clicked = 0;
  window.setHint("Enable it", "Enable", [&] { ++clicked; });
  auto* button = window.findChild<QPushButton*>(QStringLiteral("trayHintButton"));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(clicked, 1);
  // Passing no text takes the hint away, button included; the other two arguments then have
  // nothing to say.
  window.setHint(std::nullopt, "", {});
  settle();
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("trayHint")), nullptr);
}

}  // namespace
}  // namespace solvane
