// The app as main() brings it up, from the process's own services in a scratch home with no buses to
// reach: its menu opens the why, schedule and settings windows, once each, and a schedule set in the
// window shows in the menu at once.
#include "app/orvent_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "app/app_services.h"
#include "app/awake_model.h"
#include "app/settings/general_settings.h"
#include "app/tests/app_test_support.h"
#include "app/tray/menu_bar_extra.h"
#include "app/windows/app_window.h"
#include "app/windows/menu_window.h"
#include "app/windows/schedule_view.h"
#include "app/windows/why_view.h"
#include "interface/fenn_theme.h"
#include "interface/pallis_settings_view.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

using test_support::ScopedEnvironment;
using test_support::settle;

QAction* entryWithSymbol(QMenu& menu, const char* symbol) {
  for (QAction* action : menu.actions()) {
    if (action->property("symbol").toString() == symbol) return action;
  }
  return nullptr;
}

TEST(OrventAppTest, MenuEntriesOpenTheWindowsOnce) {
  test_support::ScratchFolder home;
  const std::string root = home.path().string();
  ScopedEnvironment variables[] = {
      {"HOME", root},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"XDG_DATA_HOME", root + "/data"},
      {"XDG_STATE_HOME", root + "/state"},
      {"ORVENT_HOME", root + "/mailbox"},
      {"ORVENT_DOWNLOADS", root + "/downloads"},
      {"ORVENT_DRY_RUN", "1"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus"},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/no-system-bus"},
  };
  QApplication::setQuitOnLastWindowClosed(false);
  AppSystem system = AppSystem::forThisProcess(true);
  // Welcomed before: a welcome panel coming up mid-test would take the activation from the window
  // a case has just opened.
  system.settings->setValue("welcomed", true);
  AppServices services(std::move(system), true);
  OrventApp app(services);
  settle();
  QMenu& menu = app.extra().menu();
  // No tray host on this bus-less desktop: the app window stands in for the icon from the start.
  EXPECT_EQ(app.extra().tray(), nullptr);
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_EQ(app.window().windowTitle(), "Solvane");
  app.window().close();

  QAction* why = entryWithSymbol(menu, "questionmark.circle");
  ASSERT_NE(why, nullptr);
  ASSERT_TRUE(why->isEnabled());
  why->trigger();
  auto* whyView = dynamic_cast<WhyView*>(app.whyWindow().window());
  ASSERT_NE(whyView, nullptr);
  EXPECT_TRUE(whyView->isVisible());
  EXPECT_EQ(whyView->windowTitle().toStdString(), WhyView::title(app.model().language()) + " — Solvane");
  EXPECT_TRUE(whyView->text().startsWith("Solvane: "));
  // The status row opens the same window again instead of a second one.
  menu.actions().front()->trigger();
  EXPECT_EQ(app.whyWindow().window(), whyView);

  QAction* schedule = entryWithSymbol(menu, "calendar.badge.clock");
  ASSERT_NE(schedule, nullptr);
  ASSERT_TRUE(schedule->isEnabled());
  schedule->trigger();
  auto* scheduleView = dynamic_cast<ScheduleView*>(app.scheduleWindow().window());
  ASSERT_NE(scheduleView, nullptr);
  EXPECT_TRUE(scheduleView->isVisible());
  entryWithSymbol(menu, "calendar.badge.clock")->trigger();
  EXPECT_EQ(app.scheduleWindow().window(), scheduleView);

  EXPECT_EQ(entryWithSymbol(menu, "xmark.circle"), nullptr);
  scheduleView->whenField()->setText("45m");
  scheduleView->save();
  settle();
  EXPECT_EQ(app.scheduleWindow().window(), nullptr);
  EXPECT_NE(entryWithSymbol(app.extra().menu(), "xmark.circle"), nullptr);
  EXPECT_NE(entryWithSymbol(app.extra().menu(), "clock"), nullptr);
  app.model().engine().cancelSchedule();
  settle();

  QAction* settings = entryWithSymbol(app.extra().menu(), "gearshape");
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->isEnabled());
  EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settings->trigger();
  auto* settingsView = dynamic_cast<PallisSettingsView*>(app.settingsWindow().window());
  ASSERT_NE(settingsView, nullptr);
  EXPECT_TRUE(settingsView->isVisible());
  EXPECT_EQ(settingsView->size(), QSize(PallisSettingsView::width, PallisSettingsView::height));
  EXPECT_NE(dynamic_cast<GeneralSettings*>(settingsView->general()), nullptr);
  EXPECT_EQ(&settingsView->updater(), &app.updater());
  EXPECT_EQ(FennTheme::brandFor(settingsView).name, FennBrands::orvent().name);
  entryWithSymbol(app.extra().menu(), "gearshape")->trigger();
  EXPECT_EQ(app.settingsWindow().window(), settingsView);
  EXPECT_EQ(settingsView->windowTitle(), "Solvane Settings");
  settingsView->tabs()->setCurrentIndex(2);
  EXPECT_EQ(settingsView->windowTitle(), "Solvane Settings");

  // The keys a desktop user expects of a window: Escape and Ctrl+W close the why and settings
  // windows, Ctrl+W the schedule window too, and Ctrl+, brings up the settings from any of them.
  struct Case {
    const char* label;
    AppWindow& (OrventApp::*slot)();
    QKeyCombination keys;
  };
  const Case closing[] = {
      {"Escape closes the why window", &OrventApp::whyWindow, QKeyCombination(Qt::Key_Escape)},
      {"Ctrl+W closes the why window", &OrventApp::whyWindow, Qt::CTRL | Qt::Key_W},
      {"Escape closes the settings", &OrventApp::settingsWindow, QKeyCombination(Qt::Key_Escape)},
      {"Ctrl+W closes the settings", &OrventApp::settingsWindow, Qt::CTRL | Qt::Key_W},
      {"Ctrl+W closes the schedule window", &OrventApp::scheduleWindow, Qt::CTRL | Qt::Key_W},
      {"Escape closes the schedule window", &OrventApp::scheduleWindow, QKeyCombination(Qt::Key_Escape)},
  };
  for (const Case& c : closing) {
    SCOPED_TRACE(c.label);
    QWidget* window = (app.*c.slot)().open();
    // A loaded machine can take longer than Qt's default five seconds to activate a window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    QTest::keyClick(static_cast<QWidget*>(nullptr), c.keys.key(), c.keys.keyboardModifiers());
    EXPECT_TRUE(QTest::qWaitFor([&] { return (app.*c.slot)().window() == nullptr; }));
  }

  for (AppWindow& (OrventApp::*slot)() : {&OrventApp::whyWindow, &OrventApp::scheduleWindow}) {
    QWidget* window = (app.*slot)().open();
    // A loaded machine can take longer than Qt's default five seconds to activate a window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(app.settingsWindow().window(), nullptr);
    EXPECT_TRUE(app.settingsWindow().window()->isVisible());
    app.settingsWindow().window()->close();
    window->close();
    settle();
  }
}

}  // namespace
}  // namespace solvane
