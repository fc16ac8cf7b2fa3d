// The menu-bar extra: the battery row, updates in place or rebuilt, a tray that comes later, the
// shortcuts of an open menu.
#include "app/tray/menu_bar_extra.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "app/tests/app_test_support.h"
#include "app/tests/tray/menu_entries.h"
#include "app/tray/status_icons.h"
#include "engine/clock_texts.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;
using test_support::find;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;
using test_support::submenu;

// The battery line is the callback's result at the moment of a build. With no value, index 1 holds
// the separator after the status line; with one, the battery row takes that place and pushes the
// separator down.
TEST(MenuBarExtraTest, ReadsTheBatteryRowAtEachRebuild) {
  ModelHarness harness;
  auto model = harness.make();
  std::optional<std::string> line;
  MenuBarExtra extra(*model, harness.host, {}, [&] { return line; });
  EXPECT_EQ(extra.menu().actions()[1]->isSeparator(), true);
  line = "Battery 80% — Charging";
  // Changing the variable alone does nothing to the menu: the callback is asked again only when
  // the menu is built again.
  extra.rebuild();
  EXPECT_EQ(extra.menu().actions()[1]->text(), "Battery 80% — Charging");
  settle();
}

TEST(MenuBarExtraTest, TheMinuteBatteryCheckRebuildsOnlyWhenTheRowChanged) {
  ModelHarness harness;
  auto model = harness.make();
  std::optional<std::string> line = "Battery 80% — Charging";
  MenuBarExtra extra(*model, harness.host, {}, [&] { return line; });
  // A rebuild makes new actions, without this mark.
  extra.menu().actions()[1]->setProperty("shown", true);

  // The loop must run before the mark is looked at. A rebuild put off to the event loop would
  // otherwise still be pending, and the marked action would be found even if the check had asked
  // for one.
  extra.checkBattery();
  settle();
  EXPECT_TRUE(extra.menu().actions()[1]->property("shown").toBool()) << "an unchanged row keeps the menu";

  line = "Battery 81% — Charging";
  extra.checkBattery();
  settle();
  EXPECT_EQ(extra.menu().actions()[1]->text(), "Battery 81% — Charging");

  // Going from a text to no value counts as a change too, so the row goes and the separator moves
  // back up to index 1.
  line.reset();
  extra.checkBattery();
  settle();
  EXPECT_TRUE(extra.menu().actions()[1]->isSeparator()) << "the battery went away";
}

// The harness's host offers no tray here, yet the menu and the label are built and kept up to
// date, so the state can be read without any icon on screen.
TEST(MenuBarExtraTest, RebuildsAfterAModelChangeAndRunsWithoutATray) {
  ModelHarness harness;
  auto model = harness.make({.vietnamese = true});
  MenuBarExtra extra(*model, harness.host, {});
  EXPECT_EQ(extra.tray(), nullptr);  // the offscreen platform has no tray
  EXPECT_EQ(extra.accessibilityLabel(), "Solvane: tắt");
  EXPECT_EQ(extra.menu().actions().front()->text(), "Không giữ thức");

  model->start();
  // The menu an entry runs from is not torn down under it: the rebuild waits for the event loop.
  EXPECT_EQ(extra.menu().actions().front()->text(), "Không giữ thức");
  // Running the loop lets the waiting rebuild happen. Status line, label and submenu title change
  // together, the last one because a running session offers a change of mode instead of a start.
  settle();
  EXPECT_EQ(extra.menu().actions().front()->text(), "Đang giữ máy thức không giới hạn.");
  EXPECT_EQ(extra.accessibilityLabel(), "Solvane: đang giữ máy thức");
  EXPECT_NE(submenu(extra.menu(), "Đổi cách giữ thức…"), nullptr);
}

// The symbol's pixmaps are drawn for the desktop's scheme: a change of scheme while the app runs, which
// comes with a change of the application's palette, draws them anew, and back.
TEST(MenuBarExtraTest, TheTraySymbolIsRedrawnWhenTheSchemeChanges) {
  ModelHarness harness;
  // The host must have a tray before the extra is constructed, since the test expects the icon
  // straight afterwards.
  harness.host.setPresent(true);
  auto model = harness.make();
  bool dark = false;
  MenuBarExtra extra(*model, harness.host, {}, {}, [&] { return dark; });
  ASSERT_NE(extra.tray(), nullptr);
  auto shown = [&] { return extra.tray()->icon().pixmap(22).toImage(); };
  auto drawn = [](bool darkScheme) {
    return statusTrayIcon(StatusIcon::idle, darkScheme).pixmap(22).toImage();
  };
  // If both schemes gave the same image, the comparisons below would hold without any redraw.
  ASSERT_NE(drawn(false), drawn(true));
  EXPECT_EQ(shown(), drawn(false));

  const QPalette start = QApplication::palette();
  for (bool darkScheme : {true, false}) {
    SCOPED_TRACE(darkScheme ? "to dark" : "back to light");
    // The flag is set before the palette because the redraw set off by setPalette() asks the
    // callback for the scheme. The image is compared without running the event loop, so the new
    // icon must be in place when setPalette() returns.
    dark = darkScheme;
    QPalette palette = start;
    palette.setColor(QPalette::Window, darkScheme ? QColor(Qt::black) : QColor(Qt::white));
    QApplication::setPalette(palette);
    EXPECT_EQ(shown(), drawn(darkScheme));
  }
  // The palette belongs to the whole application, so it is put back for the tests that run after
  // this one in the same process.
  QApplication::setPalette(start);
}

TEST(MenuBarExtraTest, AnOpenMenuIsUpdatedInPlaceAndRebuiltOnlyWhenItNextShows) {
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, harness.host, {});
  model->start({.duration = 120min});
  settle();
  extra.activate(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(extra.menu().isVisible());
  // These two pointers serve as identity checks: a rebuild would make new objects, so finding the
  // same ones later proves that the open menu was only edited.
  QAction* status = extra.menu().actions().front();
  QMenu* keepAwake = submenu(extra.menu(), "Keep Awake Instead…");
  ASSERT_NE(keepAwake, nullptr);
  keepAwake->popup(QPoint(0, 0));
  const std::string before = status->text().toStdString();

  // Ticks that change a line only rewrite it: the open menu and its open submenu stay as they are.
  for (int minute = 1; minute <= 2; ++minute) {
    // After two ticks the clock stands at 120 of the 7200 seconds, leaving 7080, which is the 118
    // minutes shown as "1h 58m left".
    harness.clock = kNow + seconds(60 * minute);
    model->tick();
    settle();
  }
  EXPECT_TRUE(extra.menu().isVisible());
  EXPECT_TRUE(keepAwake->isVisible());
  EXPECT_EQ(extra.menu().actions().front(), status);
  EXPECT_EQ(submenu(extra.menu(), "Keep Awake Instead…"), keepAwake);
  EXPECT_NE(status->text().toStdString(), before);
  EXPECT_NE(status->text().indexOf("1h 58m left"), -1) << status->text().toStdString();
  EXPECT_NE(extra.toolTip().indexOf(status->text()), -1) << "the tooltip carries the status line";

  model->setKeepDisplayOn(true);
  settle();
  EXPECT_TRUE(find(extra.menu(), "Keep Display On")->isChecked()) << "a check mark is updated in place";
  EXPECT_TRUE(keepAwake->isVisible());

  // A new entry waits until the menu next opens.
  model->engine().schedule(PowerAction::shutdown, kNow + seconds(3600), harness.clock);
  settle();
  EXPECT_TRUE(extra.menu().isVisible());
  EXPECT_EQ(find(extra.menu(), "Cancel Scheduled Shutdown"), nullptr);
  EXPECT_NE(find(extra.contextMenu(), "Cancel Scheduled Shutdown"), nullptr) << "the host's copy, not open";
  extra.activate(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(extra.menu().isVisible()) << "a second click closes the menu";
  // The event loop does not run between the two clicks, so the rebuild has to be done by the time
  // activate() returns. The pointers taken above are not used from here on, as their objects may
  // be gone.
  extra.activate(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(extra.menu().isVisible());
  EXPECT_NE(find(extra.menu(), "Cancel Scheduled Shutdown"), nullptr);
  // The host draws its copy without giving the app the keys: it shows no shortcuts.
  EXPECT_TRUE(find(extra.contextMenu(), "Quit Solvane")->shortcut().isEmpty());
  EXPECT_EQ(find(extra.menu(), "Quit Solvane")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_NE(extra.toolTip().indexOf("Shut down at"), -1) << extra.toolTip().toStdString();
  extra.menu().hide();
  settle();
}

// A session the battery floor ended says so in the menu and the tooltip until the next session starts.
TEST(MenuBarExtraTest, TheBatteryFloorNamesItselfAsTheReasonASessionEnded) {
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, harness.host, MenuPlatform{});
  model->start({.duration = std::chrono::minutes(120)});
  settle();
  EXPECT_EQ(model->lastEndedLine(), std::nullopt);

  // The session has 120 minutes to run, so five seconds in only the low reading can end it. The
  // reading is put in place before the tick that acts on it.
  harness.machine().battery = BatteryReading{.percent = 8, .onBattery = true};
  harness.clock = kNow + seconds(5);
  model->tick();
  settle();
  ASSERT_FALSE(model->isAwake());
  // The expected time comes from the harness clock, which still stands at the tick that ended the
  // session.
  const std::string expected = "Last session ended at " + ClockTexts::shortTime(harness.clock) +
                               " to save power, with the battery at 8%";
  EXPECT_EQ(model->lastEndedLine(), expected);
  // The row must be in the left-click menu and in the host's copy alike; it only informs, so it is
  // disabled in both.
  for (QMenu* menu : {&extra.menu(), &extra.contextMenu()}) {
    QAction* row = find(*menu, expected);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isEnabled());
  }
  EXPECT_NE(extra.toolTip().indexOf(QString::fromStdString(expected)), -1) << extra.toolTip().toStdString();

  // The low reading is taken away first, so that it plays no part in the new session.
  harness.machine().battery.reset();
  model->start({});
  settle();
  EXPECT_EQ(model->lastEndedLine(), std::nullopt);
  EXPECT_EQ(extra.toolTip().indexOf("Last session"), -1);
}

TEST(MenuBarExtraTest, ShortcutsWorkWhileTheMenuIsOpen) {
  struct Row {
    const char* name;
    Qt::Key key;
    // A quit has to stop the session as well as terminate, so its row expects both effects. The
    // Ctrl+K row is the control: it shows that a key press reaching the menu does not end a
    // session by itself.
    bool awakeAfter;
    int terminatedAfter;
  };
  const Row rows[] = {
      {.name = "Ctrl+S stops", .key = Qt::Key_S, .awakeAfter = false, .terminatedAfter = 0},
      {.name = "Ctrl+Q quits", .key = Qt::Key_Q, .awakeAfter = false, .terminatedAfter = 1},
      {.name = "Ctrl+K is no shortcut", .key = Qt::Key_K, .awakeAfter = true, .terminatedAfter = 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own harness, model and menu, because the first two rows leave the session
    // stopped.
    ModelHarness harness;
    auto model = harness.make();
    int terminated = 0;
    // The fourth callback of the platform is the one Quit runs; counting its calls stands in for
    // ending the program.
    MenuBarExtra extra(*model, harness.host, {{}, {}, {}, [&] { ++terminated; }});
    model->start();
    settle();
    extra.activate(QSystemTrayIcon::Trigger);
    QKeyEvent press(QEvent::KeyPress, row.key, Qt::ControlModifier);
    // The event goes straight to the menu, so the test does not depend on which window has the
    // keyboard focus.
    QApplication::sendEvent(&extra.menu(), &press);
    settle();
    EXPECT_EQ(model->engine().isAwake(), row.awakeAfter);
    EXPECT_EQ(terminated, row.terminatedAfter);
    // The Ctrl+K row leaves the session running and may leave the menu open, so it is closed
    // before the extra is destroyed.
    extra.menu().hide();
    settle();
  }
}

}  // namespace
}  // namespace solvane
