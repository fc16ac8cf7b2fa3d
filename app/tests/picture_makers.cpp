// Picture makers: pictures of the menu, the two panels, the why and schedule windows and the settings
// window's tabs, in English and Vietnamese, light, dark and high contrast, written into
// <build>/screenshots for a person to look at. They check that each picture was written, nothing of
// the behaviour they show, which the tests beside each view check.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "app/app_icon.h"
#include "app/app_info.h"
#include "app/panels/warning_panel.h"
#include "app/panels/welcome_panel.h"
#include "app/settings/general_settings.h"
#include "app/tests/app_test_support.h"
#include "app/tests/battery_test_support.h"
#include "app/tray/menu_content.h"
#include "app/windows/app_window.h"
#include "app/windows/schedule_view.h"
#include "app/windows/why_view.h"
#include "interface/fenn_theme.h"
#include "interface/pallis_form.h"
#include "interface/pallis_settings_view.h"
#include "interface/testing/settings_testing.h"
#include "interface/updater_model.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

using std::chrono::seconds;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

namespace fs = std::filesystem;

// What a busy desktop holds: our own session, a build run under systemd-inhibit, music, a film in
// the browser and a package update.
WhySources busyDesktop() {
  // Both Solvane rows and the second member of the result carry this one number, so the list
  // agrees with itself on which rows are the app's own. A different number in one place would turn
  // that row into another program's.
  const int32_t own = 4301;
  return {{
              {own, "Solvane", "PreventUserIdleSystemSleep",
               "Solvane: keep awake for 2h (until 23:00), then sleep", ""},
              {2211, "systemd-inhibit", "PreventUserIdleSystemSleep", "make -j8 release", "", std::nullopt,
               "Release build"},
              {1302, "pipewire", "PreventUserIdleSystemSleep", "Playing audio", ""},
              {1790, "packagekitd", "PreventSystemSleep", "Installing updates", ""},
              {3120, "firefox-esr", "PreventUserIdleDisplaySleep", "video-playing", "", "firefox-esr"},
              {own, "Solvane", "PreventUserIdleDisplaySleep",
               "Solvane: keep awake for 2h (until 23:00), then sleep", ""},
          },
          own,
          [](const std::string& id) -> std::optional<std::string> {
            // One id has a display name; any other gives nullopt. The browser's row is the one
            // that carries this id, while the systemd-inhibit row passes nullopt in the same
            // place.
            if (id == "firefox-esr") return "Firefox ESR";
            return std::nullopt;
          }};
}

// Light, dark and their high-contrast forms, as PALLIS_APPEARANCE forces them; in that order, since
// a forced appearance stays until another is forced.
constexpr const char* kAppearances[] = {"light", "dark", "light-hc", "dark-hc"};

// A window as it opens, at the size it opens with.
void saveWindow(QWidget& window, const fs::path& file) {
  // The widget is neither adjusted nor resized here, unlike in save(), so the picture keeps the
  // opening size. show() posts layout work, and sendPostedEvents() delivers it before the grab;
  // without that the picture could show children not yet laid out.
  window.show();
  QApplication::sendPostedEvents();
  QImage image = window.grab().toImage();
  // The image format comes from the file's ending, .png, and save() answers false when the file
  // cannot be written, for example because its folder is missing. The tests therefore create the
  // folder first.
  EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
}

// Draws a widget at its full size hint. Polishing comes first because style and font decide the
// hint. adjustSize() alone would not do for a tall menu or window, as Qt holds top-level widgets
// to two thirds of the screen there, so the explicit resize() to the hint follows.
void save(QWidget& widget, const fs::path& file) {
  widget.ensurePolished();
  widget.adjustSize();
  widget.resize(widget.sizeHint());
  // Lets the layout work that the resize posted run before the widget is drawn.
  QCoreApplication::processEvents();
  QImage image = widget.grab().toImage();
  EXPECT_FALSE(image.isNull()) << file;
  EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
  // file_size() throws when the file does not exist, so a save that left nothing behind ends the
  // test here instead of passing as size 0.
  EXPECT_GT(fs::file_size(file), 0u) << file;
}

// The whole scrolling page of a settings tab, however tall.
void savePage(QWidget& tab, const fs::path& file) {
  // The tab must have a PallisForm among its descendants, since the result is used at once. page()
  // is the content inside the scroll area, so grabbing it instead of the tab leaves out the scroll
  // bar and the viewport's clipping.
  QWidget* page = tab.findChild<PallisForm*>()->page();
  // The width stays as laid out, so lines wrap as they do in the window, and only the height grows
  // to the hint. The page keeps this size afterwards, which is why callers take the picture of the
  // window before this one.
  page->resize(page->width(), page->sizeHint().height());
  EXPECT_TRUE(page->grab().toImage().save(QString::fromStdString(file.string()))) << file;
}

// A session whose "system" hold fails is started all the same, and the menu is built from the
// model in that state. No appearance is forced, so the file names carry the language alone, as in
// menu-hold-refused-vi.png.
TEST(PictureMaker, WritesTheMenuOfASessionTheSystemWouldNotHold) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  for (bool vietnamese : {false, true}) {
    ModelHarness harness;
    // The failure and its text are in place before the model is made and the session started, so
    // start() already meets the refusal.
    harness.holds().failing = {"system"};
    harness.holds().refusal = "The name org.freedesktop.login1 was not provided by any .service files";
    auto model = harness.make({.vietnamese = vietnamese});
    model->start({.duration = std::chrono::minutes(120)});
    QMenu menu;
    buildMenuContent(menu, *model, std::nullopt, {});
    save(menu, folder / (std::string("menu-hold-refused-") + (vietnamese ? "vi" : "en") + ".png"));
  }
}

// Each pass builds one model with a two-hour session and a scheduled shutdown, then pictures the
// views over that same model in turn. Four appearances by two languages make eight passes, and the
// suffix keeps their files apart.
TEST(PictureMaker, WritesTheMenuAndThePanels) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  // The palette belongs to the whole application. It is kept here and put back after the loops, so
  // the last forced appearance does not carry over into tests that run later in the same process.
  const QPalette original = QApplication::palette();
  // As the app's main sets it: the welcome panel shows it.
  QApplication::setWindowIcon(appIcon());
  for (const char* appearance : kAppearances) {
    // The variable is set before applyOverride() is called, and the override before any widget of
    // this pass is built, so the widgets start out in the forced colours.
    test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", appearance);
    FennAppearance::applyOverride();
    for (bool vietnamese : {false, true}) {
      // The language comes before the appearance: Vietnamese in dark high contrast gives
      // "vi-dark-hc.png", and the menu's file becomes menu-vi-dark-hc.png.
      const std::string suffix = std::string(vietnamese ? "vi" : "en") + "-" + appearance + ".png";
      SCOPED_TRACE(suffix);
      ModelHarness harness;
      harness.agent = {true, true};
      // With welcomed left at true the welcome panel would not open, and the assertion on it
      // further down would fail.
      auto model = harness.make({.vietnamese = vietnamese, .welcomed = false});
      WarningPanel warning(*model);
      // The panel does not exist yet at this point. It opens after a delay, so its picture waits
      // for the settle() below.
      WelcomePanel welcome(*model, WelcomeDesktop{});
      model->start({.duration = std::chrono::minutes(120), .whileAgents = true});
      // The shutdown is due 45 * 60 = 2700 seconds after kNow, well inside the 120 minutes of the
      // session, so the menu has both to show. The last argument is the engine's idea of now.
      model->engine().schedule(PowerAction::shutdown, kNow + seconds(45 * 60), kNow);

      QMenu menu;
      buildMenuContent(menu, *model, std::nullopt, {});
      save(menu, folder / ("menu-" + suffix));
      for (QAction* action : menu.actions()) {
        // The submenu is found by its symbol, as its title changes with the language.
        if (action->menu() && action->property("symbol") == "sun.max")
          save(*action->menu(), folder / ("menu-keep-awake-" + suffix));
      }

      // Unlike the welcome panel, this one exists as soon as show() returns, so it is checked
      // without settling first. The time passed is the moment of the sleep, 45 seconds after kNow.
      warning.show(PowerAction::sleep, kNow + seconds(45));
      ASSERT_NE(warning.panel(), nullptr);
      save(*warning.panel()->window(), folder / ("warning-" + suffix));

      settle();
      ASSERT_NE(welcome.panel(), nullptr);
      save(*welcome.panel(), folder / ("welcome-" + suffix));

      // AppWindow is given a factory and open() returns the widget to show. busyDesktop is handed
      // over as a function, so the view fetches its sources itself.
      AppWindow why([&] { return new WhyView(*model, busyDesktop); });
      saveWindow(*why.open(), folder / ("why-" + suffix));
      // No rows and no name lookup: the view's state when nothing keeps the computer awake.
      AppWindow quiet([&] { return new WhyView(*model, [] { return WhySources{{}, 4301, nullptr}; }); });
      saveWindow(*quiet.open(), folder / ("why-nothing-" + suffix));

      AppWindow schedule([&] { return new ScheduleView(*model); });
      // The cast holds because the factory above makes a ScheduleView and open() returns that
      // widget.
      auto* view = static_cast<ScheduleView*>(schedule.open());
      saveWindow(*view, folder / ("schedule-" + suffix));
      // The text is no time of day, so save() has an error to report. The view is still there to
      // be drawn a second time, now with the error in it.
      view->whenField()->setText(QStringLiteral("after lunch"));
      view->save();
      saveWindow(*view, folder / ("schedule-error-" + suffix));

      model.reset();
      settle();
    }
  }
  QApplication::setPalette(original);
}

// What ended last in the menu (a session the battery floor ended; a scheduled sleep), and the welcome
// panel where no tray shows the icon, in both languages.
TEST(PictureMaker, WritesTheLastEndedRowsAndTheWelcomeWithoutATray) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  QApplication::setWindowIcon(appIcon());
  // One appearance is enough here, so it is forced once for the whole test and the suffix holds
  // only the language.
  test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", "light");
  FennAppearance::applyOverride();
  for (bool vietnamese : {false, true}) {
    const std::string suffix = std::string(vietnamese ? "vi" : "en") + ".png";
    ModelHarness harness;
    auto model = harness.make({.vietnamese = vietnamese, .welcomed = false});
    model->start({.duration = std::chrono::minutes(120)});
    // The session ends 600 seconds in, ten minutes into its two hours, with 8% as the level that
    // stopped it.
    model->engine().stop(StopReason::lowBattery(8), kNow + seconds(600));
    settle();
    {
      // Each menu lives in its own block, so it is gone before the model moves on to the next
      // state.
      QMenu menu;
      buildMenuContent(menu, *model, std::nullopt, {});
      save(menu, folder / ("menu-last-ended-" + suffix));
    }
    // Scheduled at 600 seconds for 900, five minutes later. tick() is then given exactly the due
    // time, so the sleep becomes what ended last without the test waiting for it.
    model->engine().schedule(PowerAction::sleep, kNow + seconds(900), kNow + seconds(600));
    model->engine().tick(kNow + seconds(900));
    settle();
    {
      QMenu menu;
      buildMenuContent(menu, *model, std::nullopt, {});
      save(menu, folder / ("menu-after-scheduled-sleep-" + suffix));
    }
    for (WelcomeHome home : {WelcomeHome::window, WelcomeHome::windowUntilAppIndicator}) {
      // Each home needs its own harness, because a WelcomePanel marks its harness's settings as
      // welcomed and a second one on the same settings would not open.
      ModelHarness fresh;
      auto again = fresh.make({.vietnamese = vietnamese, .welcomed = false});
      WelcomePanel welcome(*again, WelcomeDesktop{.home = [home] { return home; }});
      settle();
      ASSERT_NE(welcome.panel(), nullptr);
      save(*welcome.panel(),
           folder / (std::string(home == WelcomeHome::window ? "welcome-no-tray-"
                                                             : "welcome-no-tray-appindicator-") +
                     suffix));
    }
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own along with the
// fixture's battery tree, settings and temporary folder.
class SettingsPictureMaker : public test_support::BatteryModelFixture {};

// The General tab's note with and without a lid, and the battery icon's switch without a tray.
TEST_F(SettingsPictureMaker, WritesTheGeneralNoteAndTheBatteryIconWithoutATray) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", "light");
  FennAppearance::applyOverride();
  // Without a battery the General tab hides its battery section, and the icon's switch would be
  // missing from the picture.
  setBattery(64, test_support::Power::battery);
  for (bool vietnamese : {false, true}) {
    for (bool lid : {false, true}) {
      ModelHarness harness;
      harness.hasLid = lid;
      auto model = harness.make({.vietnamese = vietnamese});
      auto battery = make(vietnamese);
      settle(*battery);
      // The last argument answers whether a tray shows icons; here it says no.
      GeneralSettings general(*model, *battery, [] { return false; });
      // The width decides where the note wraps, since savePage() keeps it. The height of 400 does
      // not limit the picture, as savePage() replaces it.
      general.resize(560, 400);
      general.show();
      savePage(general, folder / (std::string("settings-general-") + (lid ? "lid-" : "no-lid-") + "no-tray-" +
                                  (vietnamese ? "vi" : "en") + ".png"));
    }
  }
}

// Each tab as the window shows it, and the General tab's whole page, which scrolls in the window.
TEST_F(SettingsPictureMaker, WritesTheSettingsTabs) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  const QPalette original = QApplication::palette();
  QApplication::setWindowIcon(appIcon());
  // Moves the home folder into the fixture's own, so the settings view finds the config file
  // written below and not that of whoever runs the test.
  test_support::ScopedEnvironment home("HOME", folder_.path().string());
  // Claude Desktop connected already, Cursor not.
  fs::create_directories(folder_.path() / ".config/Claude");
  // The stream is a temporary: it closes at the end of the statement, so the whole file is on disk
  // before a view reads it.
  std::ofstream(folder_.path() / ".config/Claude/claude_desktop_config.json")
      << R"({"mcpServers": {"solvane": {"command": "/opt/Solvane.app/Contents/MacOS/solvane", "args": ["mcp"]}}})";
  // Installed in the user's own folder: nothing to warn about.
  const fs::path bundle = folder_.path() / ".local/Solvane.app";
  fs::create_directories(bundle / "Contents");
  std::ofstream(bundle / "Contents/Info.json")
      << R"({"CFBundleShortVersionString": "1.0.0", "CFBundleVersion": "1"})";

  for (const char* appearance : kAppearances) {
    test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", appearance);
    FennAppearance::applyOverride();
    for (bool vietnamese : {false, true}) {
      for (bool withBattery : {false, true}) {
        const std::string suffix = std::string(vietnamese ? "vi" : "en") + "-" + appearance + ".png";
        // The battery tree is shared by all sixteen passes, so a pass without a battery has to
        // clear what the pass before it set.
        removeBattery();
        if (withBattery) {
          // A full charge of 4300000 out of a design of 5000000 makes 86% health, and 312 cycles
          // go with it. The two settings below bring out the rows that depend on them, the icon's
          // style and the charge limit.
          setBattery(64, test_support::Power::battery,
                     {{"charge_full_design", "5000000"}, {"charge_full", "4300000"}, {"cycle_count", "312"}});
          settings_->setValue("battery.showIcon", true);
          settings_->setValue("battery.highOn", true);
        }
        ModelHarness harness;
        auto model = harness.make({.vietnamese = vietnamese});
        auto battery = make(vietnamese);
        settle(*battery);
        UpdaterModel updater;
        test_support::RecordingDesktop desktop;
        PallisSettingsView view(
            AppInfo::make(AppLanguage(vietnamese)), updater,
            [&] { return new GeneralSettings(*model, *battery); }, desktop.make(vietnamese, bundle));
        FennTheme::install(&view, FennBrands::orvent());
        view.show();

        const std::string battery_ = withBattery ? "battery-" : "";
        view.tabs()->setCurrentIndex(0);
        save(view, folder / ("settings-general-" + battery_ + suffix));
        // The file names of the other tabs have no battery part, so going on would write the same
        // files a second time. Only the General tab differs with a battery.
        if (withBattery) {
          savePage(*view.general(), folder / ("settings-general-page-" + suffix));
          continue;
        }
        view.tabs()->setCurrentIndex(1);
        save(view, folder / ("settings-ai-" + suffix));
        view.tabs()->setCurrentIndex(2);
        save(view, folder / ("settings-about-" + suffix));
        // The picture of the tab as it opens is already taken; the click then unfolds the licences
        // for the picture of the whole page.
        view.tabs()->currentWidget()->findChild<QAbstractButton*>(QStringLiteral("licensesToggle"))->click();
        savePage(*view.tabs()->currentWidget(), folder / ("settings-about-page-" + suffix));
      }
    }
  }
  // A location that will not last: the banner, and Connect and the command held back.
  {
    test_support::RecordingDesktop desktop;
    test_support::ScopedEnvironment forced("PALLIS_APPEARANCE", "light");
    FennAppearance::applyOverride();
    UpdaterModel updater;
    // Only the AI tab is pictured here, so a bare widget takes the General tab's place and no
    // model or battery is needed.
    PallisSettingsView view(
        AppInfo::make(AppLanguage(false)), updater, [] { return new QWidget; },
        desktop.make(false, "/tmp/.mount_SolvaXy12/Solvane.app"));
    FennTheme::install(&view, FennBrands::orvent());
    view.show();
    view.tabs()->setCurrentIndex(1);
    save(view, folder / "settings-ai-blocked-en-light.png");
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace solvane
