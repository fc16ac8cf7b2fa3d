/*
 * Checks which entries the tray menu holds for a given state of the awake model, and what
 * triggering them does to that model. Most tests put the harness and model into a state, build the
 * menu into a plain QMenu, compare titles, symbols and enabled flags, then trigger entries and
 * read the engine or the settings back. The menu in the fixture is a snapshot, so a test that
 * changes the state builds again before it looks for new entries. Two tests go through
 * MenuBarExtra instead, because they concern both the left-click menu and the copy for the tray
 * host.
 */
#include "app/tray/menu_content.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "app/tests/app_test_support.h"
#include "app/tests/tray/menu_entries.h"
#include "app/tray/menu_bar_extra.h"
#include "engine/clock_texts.h"
#include "interface/testing/icon_contrast.h"

namespace solvane {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

using test_support::entries;
using test_support::Entry;
using test_support::find;
using test_support::submenu;

// The order of the members matters. The model is made from the harness, so the harness comes
// first, and destruction runs backwards, so the menu with its actions goes before the model they
// act on.
class MenuContentTest : public ::testing::Test {
 protected:
  // Builds without a battery row. Calling it again on the same menu replaces the old entries, so
  // actions found before a second build must not be used after it.
  void build() { buildMenuContent(menu_, *model_, std::nullopt, platform_); }

  ModelHarness harness_;
  std::unique_ptr<AwakeModel> model_ = harness_.make();
  QMenu menu_;
  int terminated_ = 0;
  // The three window callbacks are left empty, which is why the entries for windows are disabled
  // unless a test sets them. The last one counts terminations and refers to this fixture.
  MenuPlatform platform_{{}, {}, {}, [this] { ++terminated_; }};

  // Lets queued work run while the menu, model and harness still exist.
  void TearDown() override { settle(); }
};

TEST_F(MenuContentTest, NotAwakeAndNothingPending) {
  build();
  // An Entry is title, symbol and enabled flag, with a separator written as "---". The status line
  // and the three window entries are disabled here because no window callback is set.
  EXPECT_EQ(entries(menu_), (std::vector<Entry>{
                                {"Not keeping awake", "moon.zzz", false},
                                {"---", "", false},
                                {"Keep Awake", "sun.max", true},
                                {"When Done", "flag.checkered", true},
                                {"Keep Display On", "display", true},
                                {"---", "", false},
                                {"Schedule Sleep or Shut Down…", "calendar.badge.clock", false},
                                {"---", "", false},
                                {"What's Keeping My Computer Awake?", "questionmark.circle", false},
                                {"Settings…", "gearshape", false},
                                {"Quit Solvane", "power", true},
                            }));
  EXPECT_EQ(find(menu_, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(find(menu_, "Quit Solvane")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(MenuContentTest, WindowEntriesOpenTheirWindowsOnceTheyExist) {
  std::vector<std::string> opened;
  // The callbacks are set before the build, since whether an entry is enabled depends on them.
  platform_.openWhy = [&] { opened.push_back("why"); };
  platform_.openSchedule = [&] { opened.push_back("schedule"); };
  platform_.openSettings = [&] { opened.push_back("settings"); };
  build();
  // The status line is itself an entry for the "why" window, so "why" comes up twice in the
  // expected list: first from this row, then from the question further down.
  menu_.actions().front()->trigger();
  find(menu_, "Schedule Sleep or Shut Down…")->trigger();
  find(menu_, "What's Keeping My Computer Awake?")->trigger();
  find(menu_, "Settings…")->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"why", "schedule", "why", "settings"}));
}

TEST_F(MenuContentTest, AwakeForAgents) {
  harness_.agent = {true, true};
  model_->start({.whileAgents = true});
  build();
  std::vector<Entry> got = entries(menu_);
  // Stops the test here if the menu is too short, as the checks below read indexes 0 to 4.
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0],
            (Entry{"Keeping the computer awake while AI agents are working.", "sun.max.fill", false}));
  EXPECT_EQ(got[1], (Entry{"AI agent is working", "sparkles", false}));
  EXPECT_EQ(got[2].title, "---");
  EXPECT_EQ(got[3], (Entry{"Stop Keeping Awake", "stop.circle", true}));
  EXPECT_EQ(got[4], (Entry{"Keep Awake Instead…", "sun.max", true}));
  EXPECT_EQ(find(menu_, "Stop Keeping Awake")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  // The symbol for the tray differs from the one on the status row: the model answers with the
  // agents' symbol, while the row shows the filled sun.
  EXPECT_EQ(model_->menuSymbol(), "sparkles");

  find(menu_, "Stop Keeping Awake")->trigger();
  EXPECT_FALSE(model_->engine().isAwake());
  // A stop by hand never arms the after-action.
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
}

TEST_F(MenuContentTest, AScheduledShutdownCanBeCancelled) {
  model_->engine().schedule(PowerAction::shutdown, kNow + seconds(3600), kNow);
  build();
  std::vector<Entry> got = entries(menu_);
  // The title is taken from the model, so the test ties the row to that text without repeating how
  // the time is written.
  EXPECT_EQ(got[1], (Entry{*model_->upcomingLine(), "clock", false}));
  QAction* cancel = find(menu_, "Cancel Scheduled Shutdown");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->property("symbol").toString(), "xmark.circle");
  // The cancel entry is named after the scheduled action, so a shutdown must not also offer to
  // cancel a sleep.
  EXPECT_EQ(find(menu_, "Cancel Scheduled Sleep"), nullptr);

  cancel->trigger();
  EXPECT_EQ(model_->engine().upcoming(), std::nullopt);
  // Cancelling changes the engine; the second build shows it in the menu, where the separator
  // moves back up to index 1.
  build();
  EXPECT_EQ(find(menu_, "Cancel Scheduled Shutdown"), nullptr);
  EXPECT_EQ(entries(menu_)[1].title, "---");
}

TEST_F(MenuContentTest, APendingSleepAfterATimedSession) {
  // The after-action is chosen before the session starts. The clock then moves to exactly 15 * 60
  // = 900 seconds, and the tick at that very moment already ends the session and leaves the sleep
  // pending.
  model_->setThenRaw("sleep");
  model_->start({.duration = 15min});
  harness_.clock = kNow + seconds(15 * 60);
  model_->tick();
  ASSERT_FALSE(model_->isAwake());
  ASSERT_TRUE(model_->engine().upcoming());
  build();
  EXPECT_NE(find(menu_, "Cancel Scheduled Sleep"), nullptr);
  EXPECT_EQ(menu_.actions().front()->property("symbol").toString(), "moon.zzz");
  EXPECT_EQ(model_->menuSymbol(), "moon.zzz");
}

TEST_F(MenuContentTest, KeepAwakeSubmenuStartsSessions) {
  // Outside the bundle this program has no identifier, so an app without one counts as itself.
  harness_.apps = {{40, "firefox", "Firefox", true}, {41, std::nullopt, "Blender", true}};
  build();
  QMenu* keep = submenu(menu_, "Keep Awake");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(entries(*keep), (std::vector<Entry>{
                                {"Indefinitely", "infinity", true},
                                {"---", "", false},
                                {"For 15 minutes", "timer", true},
                                {"For 30 minutes", "timer", true},
                                {"For 1 hour", "timer", true},
                                {"For 2 hours", "timer", true},
                                {"For 4 hours", "timer", true},
                                {"For 8 hours", "timer", true},
                                {"---", "", false},
                                {"While AI Agents Are Working", "sparkles", true},
                                {"Until Downloads Finish", "arrow.down.circle", true},
                                {"While an App Is Open", "macwindow", true},
                            }));

  // With sleep chosen as the after-action, an indefinite session still carries none, whereas the
  // one-hour session below takes it over.
  model_->setThenRaw("sleep");
  find(*keep, "Indefinitely")->trigger();
  ASSERT_TRUE(model_->engine().state().session);
  EXPECT_EQ(model_->engine().state().session->request.then, PowerAction::none);

  // Each trigger replaces the running session without a stop in between. The clock has not moved,
  // so one hour ends at kNow plus 3600 seconds. The submenu pointer stays good because nothing
  // builds the menu again.
  find(*keep, "For 1 hour")->trigger();
  EXPECT_EQ(model_->engine().state().session->request.until, kNow + seconds(3600));
  EXPECT_EQ(model_->engine().state().session->request.then, PowerAction::sleep);

  find(*keep, "Until Downloads Finish")->trigger();
  EXPECT_TRUE(model_->engine().state().session->request.untilDownloadsDone);
  find(*keep, "While AI Agents Are Working")->trigger();
  EXPECT_EQ(model_->engine().state().session->request.whileAgents, true);

  QMenu* apps = submenu(*keep, "While an App Is Open");
  ASSERT_NE(apps, nullptr);
  // Only Firefox is offered, as Blender counts as this program here. The session then stores the
  // identifier "firefox", not the title shown in the menu.
  EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"Firefox", "", true}}));
  find(*apps, "Firefox")->trigger();
  EXPECT_EQ(model_->engine().state().session->request.whileApp, "firefox");
}

TEST(MenuAppsTest, AnAppWithoutIdentifierIsStartedByName) {
  ModelHarness harness;
  // With an identifier of its own, the program recognises itself by it: the entry with the same
  // identifier is left out, and Blender, which has none, is no longer mistaken for it.
  harness.bundleIdentifier = "com.fennick.solvane";
  harness.apps = {{41, std::nullopt, "Blender", true}, {42, "com.fennick.solvane", "Solvane", true}};
  auto model = harness.make();
  QMenu menu;
  buildMenuContent(menu, *model, std::nullopt, {});
  QMenu* apps = submenu(*submenu(menu, "Keep Awake"), "While an App Is Open");
  ASSERT_NE(apps, nullptr);
  EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"Blender", "", true}}));
  // Without an identifier the name is what the session has to go by, so "Blender" is stored as it
  // is shown.
  apps->actions().front()->trigger();
  EXPECT_EQ(model->engine().state().session->request.whileApp, "Blender");
  settle();
}

// Both copies of the menu list the apps running when they open, also apps started after the menu was
// built, and say so when there is none to offer.
TEST(MenuAppsTest, BothCopiesListTheAppsRunningWhenTheyOpen) {
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, harness.host, MenuPlatform{});
  // The two menus are separate objects with their own submenus, so the whole sequence is run on
  // each.
  for (QMenu* top : {&extra.menu(), &extra.contextMenu()}) {
    SCOPED_TRACE(top == &extra.menu() ? "left-click menu" : "exported menu");
    harness.apps = {};
    QMenu* keep = submenu(*top, "Keep Awake");
    ASSERT_NE(keep, nullptr);
    QMenu* apps = submenu(*keep, "While an App Is Open");
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"No Apps Open", "", false}}));

    // Started after the menu was built: listed as soon as the menu above opens.
    harness.apps = {{40, "firefox", "Firefox", true}};
    // Opening the menu above is enough to refill the app list one level down, before that list is
    // opened itself. The same submenu object is refilled, so the pointer stays valid.
    keep->popup(QPoint(0, 0));
    EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"Firefox", "", true}}));
    // Firefox is given first but Files is listed first, so the menu does not simply keep the order
    // it was handed. This time the app list itself is opened, which refreshes it as well.
    harness.apps = {{40, "firefox", "Firefox", true}, {41, "org.gnome.Nautilus", "Files", true}};
    apps->popup(QPoint(0, 0));
    EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"Files", "", true}, {"Firefox", "", true}}));
    apps->hide();
    keep->hide();

    // An emptied list must bring back the disabled placeholder and not leave the old app behind.
    // Both menus were hidden before, so this popup is a new opening.
    harness.apps = {};
    keep->popup(QPoint(0, 0));
    EXPECT_EQ(entries(*apps), (std::vector<Entry>{{"No Apps Open", "", false}}));
    keep->hide();
  }
  settle();
}

// The copy a tray host draws may be dark or light whatever the app's palette says: every symbol in it,
// submenus included, reads on both, for either scheme.
TEST(MenuHostCopyTest, SymbolsOfTheHostsCopyReadOnDarkAndLightMenus) {
  ModelHarness harness;
  auto model = harness.make();
  for (bool darkScheme : {false, true}) {
    SCOPED_TRACE(darkScheme ? "dark scheme" : "light scheme");
    MenuBarExtra extra(*model, harness.host, MenuPlatform{}, {}, [darkScheme] { return darkScheme; });
    std::vector<QAction*> withSymbols;
    // A stack of menus still to visit takes the place of recursion: each submenu found is pushed,
    // so symbols at every depth are collected.
    std::vector<const QMenu*> pending{&extra.contextMenu()};
    while (!pending.empty()) {
      const QMenu* menu = pending.back();
      pending.pop_back();
      for (QAction* action : menu->actions()) {
        if (!action->property("symbol").toString().isEmpty()) withSymbols.push_back(action);
        if (action->menu() != nullptr) pending.push_back(action->menu());
      }
    }
    // Guards against a check that passes on nothing: at least 16 symbols must have been found
    // before the loop below means anything.
    ASSERT_GT(withSymbols.size(), 15u);
    for (QAction* action : withSymbols) {
      SCOPED_TRACE(action->property("symbol").toString().toStdString());
      const QImage icon = action->icon().pixmap(16).toImage();
      // Two dark panels and a light one are tried with either scheme, so an icon drawn to suit
      // only the current scheme fails on the opposite panel.
      for (const QColor& menu :
           {QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x35, 0x35), QColor(0xf6, 0xf5, 0xf4)}) {
        EXPECT_GE(test_support::contrastingShare(test_support::onPanel(icon, menu), menu),
                  test_support::kReadableShare)
            << menu.name().toStdString();
      }
    }
  }
  settle();
}

TEST_F(MenuContentTest, WhenDoneAndKeepDisplayOnFollowTheSettings) {
  // The setting is made before the build because the check marks are read from the model at that
  // time; exactly one of the three choices is checked.
  model_->setThenRaw("shutdown");
  build();
  QMenu* whenDone = submenu(menu_, "When Done");
  ASSERT_NE(whenDone, nullptr);
  std::vector<std::pair<std::string, bool>> choices;
  for (QAction* action : whenDone->actions())
    choices.emplace_back(action->text().toStdString(), action->isChecked());
  EXPECT_EQ(choices, (std::vector<std::pair<std::string, bool>>{
                         {"Do Nothing", false}, {"Sleep", false}, {"Shut Down", true}}));
  find(*whenDone, "Sleep")->trigger();
  EXPECT_EQ(model_->thenRaw(), "sleep");

  QAction* display = find(menu_, "Keep Display On");
  EXPECT_TRUE(display->isCheckable());
  EXPECT_FALSE(display->isChecked());
  // The check mark and the model start out off; triggering the entry must reach the model and not
  // just flip the mark.
  display->trigger();
  EXPECT_TRUE(model_->keepDisplayOn());
}

TEST_F(MenuContentTest, QuitStopsThenTerminates) {
  model_->start();
  build();
  // One entry does two things: the session has to be over afterwards, and the counter has to go
  // from 0 to 1, so the callback runs exactly once.
  find(menu_, "Quit Solvane")->trigger();
  EXPECT_FALSE(model_->engine().isAwake());
  EXPECT_EQ(terminated_, 1);
}

TEST_F(MenuContentTest, DurationTitlesInBothLanguages) {
  struct Case {
    std::chrono::minutes duration;
    std::string english;
    std::string vietnamese;
  };
  // 15 minutes is written in minutes, while 60 and 120 are written as 1 and 2 hours. English
  // changes from "hour" to "hours" between those two; Vietnamese uses the same word for both.
  const Case cases[] = {{.duration = 15min, .english = "For 15 minutes", .vietnamese = "15 phút"},
                        {.duration = 60min, .english = "For 1 hour", .vietnamese = "1 giờ"},
                        {.duration = 120min, .english = "For 2 hours", .vietnamese = "2 giờ"},
                        {.duration = 90min, .english = "For 1 hours", .vietnamese = "1 giờ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(durationTitle(c.duration, AppLanguage(false)), c.english);
    EXPECT_EQ(durationTitle(c.duration, AppLanguage(true)), c.vietnamese);
  }
}

TEST_F(MenuContentTest, TheBatteryRowShowsOnlyWithABattery) {
  // A scheduled sleep puts a clock row in the menu, which gives the battery row something to be
  // ordered against: with a battery it sits at index 1 and the clock at 2.
  model_->engine().schedule(PowerAction::sleep, kNow + seconds(600), kNow);
  buildMenuContent(menu_, *model_, "Battery 57% — On battery", platform_);
  std::vector<Entry> got = entries(menu_);
  EXPECT_EQ(got[1], (Entry{"Battery 57% — On battery", "battery.75percent", false}));
  EXPECT_EQ(got[2].symbol, "clock");
  // The fixture's own build passes no battery line, so the row disappears and the clock moves back
  // up to index 1.
  build();
  EXPECT_EQ(entries(menu_)[1].symbol, "clock");
}

}  // namespace
}  // namespace solvane
