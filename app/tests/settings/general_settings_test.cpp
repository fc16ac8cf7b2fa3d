// The General tab over a real awake model and a real battery model on a fixture power-supply tree.
#include "app/settings/general_settings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include "app/settings/battery_settings.h"
#include "app/tests/app_test_support.h"
#include "app/tests/battery_test_support.h"

#include "app/app_info.h"
#include "interface/pallis_form.h"
#include "interface/pallis_settings_view.h"
#include "interface/testing/settings_testing.h"
#include "interface/updater_model.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::Power;

// Holds an awake model, a battery model and the tab over both. A test prepares settings and the
// battery tree, calls build(), and then either works the controls and reads the models or changes
// the models and reads the controls. changeBattery() carries a later change of the tree into the
// tab already built.
class GeneralSettingsTest : public test_support::BatteryModelFixture {
 protected:
  void build(bool vietnamese = false) {
    model_ = harness_.make({.vietnamese = vietnamese});
    battery_ = make(vietnamese);
    // Waits for the battery model's reading and for the notification service's answer, so the view
    // is built on known values. The test of a missing answer leaves this step out and therefore
    // does not use build().
    settle(*battery_);
    view_ = std::make_unique<GeneralSettings>(*model_, *battery_, [this] { return tray_; });
    view_->show();
  }

  // The view asks through a function that reads this field, so a test sets it before build().
  bool tray_ = true;  // whether a tray shows icons

  BatterySettings& section() { return *view_->batterySection(); }
  // Present: the row is in the form and not hidden by its owner.
  bool present(const char* name) {
    // isVisibleTo() asks whether the row would show if the view did, so it takes in hidden parents
    // too: a row in a hidden battery section counts as absent. A name without a row gives null and
    // is absent as well.
    QWidget* row = section().row(name);
    return row != nullptr && row->isVisibleTo(view_.get());
  }
  std::string label(const char* name) {
    // The row must exist, hidden or not; check with present() first where that is in doubt.
    return PallisFormSection::labelOf(section().row(name))->text().toStdString();
  }
  void changeBattery() {
    // refresh() alone is not enough, as the reading reaches the model and the section only once
    // the events have run.
    battery_->refresh();
    settle(*battery_);
  }

  // The order matters for the end of a test: members are destroyed from the last up, so the view
  // goes before the two models it refers to, and the models go before the harness.
  ModelHarness harness_;
  std::unique_ptr<AwakeModel> model_;
  std::unique_ptr<BatteryModel> battery_;
  std::unique_ptr<GeneralSettings> view_;
};

// The view is built once, without a battery, and never rebuilt. What is tested is that the section
// follows the model in a tab that is already open, in both directions.
TEST_F(GeneralSettingsTest, TheBatterySectionComesAndGoesWithTheBattery) {
  build();
  EXPECT_FALSE(section().isVisibleTo(view_.get())) << "no battery: the form ends with the note";
  EXPECT_NE(view_->findChild<QLabel*>(QStringLiteral("note")), nullptr);

  setBattery(60, Power::battery);
  changeBattery();
  EXPECT_TRUE(section().isVisibleTo(view_.get()));
  EXPECT_EQ(section().header()->text(), "Battery");

  removeBattery();
  changeBattery();
  EXPECT_FALSE(section().isVisibleTo(view_.get()));
}

// A case lists only the rows it is about, so a row in neither list is simply not checked. An empty
// health means that the text of the health row is not compared.
TEST_F(GeneralSettingsTest, ConditionalBatteryRows) {
  struct Case {
    const char* name;
    std::map<std::string, QVariant> settings;
    std::map<std::string, std::string> battery;  // extra sysfs attributes
    bool notificationsAnswer;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    std::string health = {};
  };
  // 4300000 of 5000000 is 0.86, the 86% in the expected text, and the cycle count is quoted as it
  // stands. The last case leaves the count out, and then the whole row is absent, not just its
  // second half.
  const std::map<std::string, std::string> worn{
      {"charge_full_design", "5000000"}, {"charge_full", "4300000"}, {"cycle_count", "312"}};
  const std::vector<Case> cases{
      {.name = "defaults",
       .settings = {},
       .battery = {},
       .notificationsAnswer = true,
       .present = {"showIcon", "alerts", "low1", "low2", "highOn", "test", "sendTestAlert"},
       .absent = {"style", "high", "notificationsOff", "health", "noTray"}},
      {.name = "icon shown, charge limit on",
       .settings = {{"battery.showIcon", true}, {"battery.highOn", true}},
       .battery = {},
       .notificationsAnswer = true,
       .present = {"style", "high"},
       .absent = {"notificationsOff"}},
      {.name = "alerts off",
       .settings = {{"battery.alerts", false}, {"battery.highOn", true}},
       .battery = {},
       .notificationsAnswer = true,
       .present = {"alerts"},
       .absent = {"low1", "low2", "highOn", "high", "test", "sendTestAlert"}},
      {.name = "notifications refused",
       .settings = {},
       .battery = {},
       .notificationsAnswer = false,
       .present = {"notificationsOff"},
       .absent = {}},
      {.name = "health and cycles",
       .settings = {},
       .battery = worn,
       .notificationsAnswer = true,
       .present = {"health"},
       .absent = {},
       .health = "Battery health 86% · 312 charge cycles"},
      {.name = "health without cycles",
       .settings = {},
       .battery = {{"charge_full_design", "5000000"}, {"charge_full", "4300000"}},
       .notificationsAnswer = true,
       .present = {},
       .absent = {"health"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one settings store, so a battery.alerts of false from one would still hide
    // the alert rows in the next.
    settings_->clear();
    for (const auto& [key, value] : c.settings) settings_->setValue(QString::fromStdString(key), value);
    // Removing the battery first drops the extra attributes of the case before. Otherwise the
    // cycle_count of "health and cycles" could linger, and "health without cycles" would find a
    // row it expects to be absent.
    removeBattery();
    setBattery(60, Power::battery, c.battery);
    // Set before build(), which waits for the answer before it makes the view.
    notifications_->setAnswer(c.notificationsAnswer);
    build();
    for (const char* name : c.present) EXPECT_TRUE(present(name)) << name;
    for (const char* name : c.absent) EXPECT_FALSE(present(name)) << name;
    if (!c.health.empty()) {
      // The row is handed out as a plain QWidget, so its text is read as a Qt property and not
      // through a label's type.
      EXPECT_EQ(section().row("health")->property("text").toString().toStdString(), c.health);
    }
  }
}

// An answer that has not come differs from a refusal: nullopt shows no note, while the false of
// "notifications refused" above does. Otherwise the note would flash up on each opening until the
// service had answered.
TEST_F(GeneralSettingsTest, NoAnswerFromTheNotificationServiceShowsNoNote) {
  setBattery(60, Power::battery);
  model_ = harness_.make();
  battery_ = make();
  // Built before the service's answer is in.
  view_ = std::make_unique<GeneralSettings>(*model_, *battery_);
  view_->show();
  EXPECT_EQ(battery_->notificationsAllowed(), std::nullopt);
  EXPECT_FALSE(present("notificationsOff"));
}

TEST_F(GeneralSettingsTest, BatteryControlsWriteThroughTheModel) {
  setBattery(60, Power::battery);
  build();
  // The charge limit's switch names the stored limit even while the reminder is off.
  EXPECT_EQ(label("highOn"), "Tell me when charged to 80% (unplug to reduce wear)");
  EXPECT_EQ(label("low1"), "Warn when battery drops to 20%");

  // The style row depends on this switch, so it can be looked for only after the click.
  section().row("showIcon")->findChild<PallisSwitch*>()->click();
  EXPECT_TRUE(battery_->showIcon());
  EXPECT_TRUE(present("style"));
  auto* style = section().row("style")->findChild<QComboBox*>();
  EXPECT_EQ(style->currentText(), "Percent beside icon");
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
  // test emits it itself. Without that line the model would not hear of the new style.
  style->setCurrentIndex(1);
  emit style->activated(1);
  EXPECT_EQ(battery_->styleRaw(), "inside");

  auto* low2 = section().row("low2")->findChild<PallisStepper*>();
  // The second level starts at 10 and moves by 5, so two clicks take it through 5 to 0. At 0 it
  // leaves the engine's levels, and only the first level's 20 remains.
  low2->down()->click();
  low2->down()->click();
  EXPECT_EQ(battery_->low2(), 0);
  EXPECT_EQ(label("low2"), "…and again at 0%");
  EXPECT_EQ(battery_->engine().rules.lowLevels, std::vector<int64_t>{20}) << "0 turns the second level off";

  section().row("highOn")->findChild<PallisSwitch*>()->click();
  EXPECT_TRUE(battery_->highOn());
  EXPECT_TRUE(present("high"));
  // One step takes the limit from 80 to 85. Two labels name it, the stepper's own and that of the
  // switch above, and both have to follow.
  section().row("high")->findChild<PallisStepper*>()->up()->click();
  EXPECT_EQ(battery_->high(), 85);
  EXPECT_EQ(label("high"), "Charge limit reminder: 85%");
  EXPECT_EQ(label("highOn"), "Tell me when charged to 85% (unplug to reduce wear)");
  EXPECT_EQ(battery_->engine().rules.highLevel, 85);

  // Turning alerts off empties the engine's levels as well as hiding the rows, so no low level is
  // left to fire.
  section().row("alerts")->findChild<PallisSwitch*>()->click();
  EXPECT_FALSE(battery_->alertsOn());
  EXPECT_FALSE(present("low1"));
  EXPECT_TRUE(battery_->engine().rules.lowLevels.empty());
}

// A level stored outside the stepper's range shows as the range's nearest end and steps on from there,
// instead of reading 0% and jumping to 10%.
TEST_F(GeneralSettingsTest, AStoredLevelOutsideItsRangeShowsAndStepsFromTheNearestEnd) {
  setBattery(60, Power::battery);
  // Written past the stepper, whose lowest value for the first level is 5; the second level is the
  // one that may go down to 0.
  settings_->setValue("battery.low1", 0);
  build();
  auto* low1 = section().row("low1")->findChild<PallisStepper*>();
  EXPECT_EQ(low1->value(), 5);
  EXPECT_EQ(label("low1"), "Warn when battery drops to 5%");
  EXPECT_FALSE(low1->down()->isEnabled());
  // Stepping starts from the 5 that is shown and gives 10. Starting from the stored 0 would have
  // given 5, a click with no visible effect.
  low1->up()->click();
  EXPECT_EQ(battery_->low1(), 10);
  EXPECT_EQ(label("low1"), "Warn when battery drops to 10%");
}

// Without a tray the battery icon could not show: its switch is off limits and says why.
TEST_F(GeneralSettingsTest, WithoutATrayTheBatteryIconSwitchSaysWhy) {
  setBattery(60, Power::battery);
  // The icon is on in the settings, so the missing style row in the second pass is due to the tray
  // and not to the switch being off.
  settings_->setValue("battery.showIcon", true);
  // The pass without a tray comes last on purpose: the text checked after the loop belongs to the
  // view that this pass leaves behind.
  for (bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    tray_ = tray;
    build();
    EXPECT_EQ(section().row("showIcon")->findChild<PallisSwitch*>()->isEnabled(), tray);
    EXPECT_EQ(present("noTray"), !tray);
    EXPECT_EQ(present("style"), tray);
  }
  EXPECT_EQ(section().row("noTray")->property("text").toString().toStdString(),
            "This desktop has no system tray to show the icon in; the battery shows in the Solvane window.");
}

// The alert takes the higher level, whichever stepper holds it: of 15 and 30 it names 30. With
// both at 0 no level is in effect, and the text falls back to 20.
TEST_F(GeneralSettingsTest, TestAlertNamesTheHighestLevelInEffect) {
  struct Case {
    const char* name;
    int low1;
    int low2;
    std::string body;
  };
  const std::vector<Case> cases{
      {.name = "two levels",
       .low1 = 15,
       .low2 = 30,
       .body = "When the battery drops below 30%, you'll see this with a reminder to plug in."},
      {.name = "none in effect",
       .low1 = 0,
       .low2 = 0,
       .body = "When the battery drops below 20%, you'll see this with a reminder to plug in."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written by other means than the steppers, which keep to their ranges.
    settings_->setValue("battery.low1", c.low1);
    settings_->setValue("battery.low2", c.low2);
    setBattery(42, Power::battery);
    build();
    // The notifications gather over the cases, so one more than before is expected and not exactly
    // one.
    const size_t before = notifications_->delivered().size();
    view_->findChild<QPushButton*>(QStringLiteral("sendTestAlert"))->click();
    settle(*battery_);
    const auto delivered = notifications_->delivered();
    ASSERT_EQ(delivered.size(), before + 1);
    EXPECT_EQ(delivered.back().title, "Test: this is how Solvane warns you");
    EXPECT_EQ(delivered.back().body, c.body);
    // The sample goes out at a charge of 42%, and the engine must not note any level as fired;
    // otherwise the real warning at that level could be left out later.
    EXPECT_TRUE(battery_->engine().firedLow.empty()) << "a test alert fires nothing";
  }
}

TEST_F(GeneralSettingsTest, AwakeSettingsWriteThroughAndFollowTheModel) {
  build();
  view_->keepDisplayOn()->click();
  EXPECT_TRUE(model_->keepDisplayOn());

  QComboBox* then = view_->thenAction();
  std::vector<std::string> titles;
  for (int i = 0; i < then->count(); ++i) titles.push_back(then->itemText(i).toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Do nothing", "Sleep", "Shut down"}));
  EXPECT_EQ(then->currentText(), "Do nothing");
  // activated() stands for the user's pick, and its argument is the index in the list just
  // checked: 2 is "Shut down", stored as "shutdown".
  emit then->activated(2);
  EXPECT_EQ(model_->thenRaw(), "shutdown");

  QComboBox* floor = view_->minBattery();
  titles.clear();
  for (int i = 0; i < floor->count(); ++i) titles.push_back(floor->itemText(i).toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Never", "5%", "10%", "15%", "20%", "30%"}));
  EXPECT_EQ(floor->currentText(), "10%");
  // The first entry, "Never", is stored as 0, the value that means no battery floor.
  emit floor->activated(0);
  EXPECT_EQ(model_->minBattery(), 0);
  EXPECT_EQ(harness_.settings()->value("minBattery").toInt(), 0);

  // The menu changes the same settings; the tab follows.
  model_->setThenRaw("sleep");
  model_->setKeepDisplayOn(false);
  // No control was touched for these two changes: the tab hears of them from the model, so a
  // change made elsewhere does not leave it showing old values.
  EXPECT_EQ(then->currentText(), "Sleep");
  EXPECT_FALSE(view_->keepDisplayOn()->isChecked());
}

TEST_F(GeneralSettingsTest, AStoredAfterActionOutsideTheChoicesStaysUntilPicked) {
  harness_.settings()->setValue("thenAction", "hibernate");
  build();
  // An index of -1 means that no entry is chosen. Falling back to the first entry would claim "Do
  // nothing" while something else is stored.
  EXPECT_EQ(view_->thenAction()->currentIndex(), -1);
  // A change to another setting must not write the combo box's empty choice over the stored value.
  // Only a pick in the box itself replaces it, as the last lines check.
  view_->keepDisplayOn()->click();
  EXPECT_EQ(harness_.settings()->value("thenAction").toString(), "hibernate");
  emit view_->thenAction()->activated(1);
  EXPECT_EQ(harness_.settings()->value("thenAction").toString(), "sleep");
}

TEST_F(GeneralSettingsTest, TheLoginSwitchShowsTheRealState) {
  struct Case {
    const char* name;
    bool fails;
    bool checked;
    int beeps;
  };
  const std::vector<Case> cases{
      {.name = "registered", .fails = false, .checked = true, .beeps = 0},
      {.name = "refused", .fails = true, .checked = false, .beeps = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A harness for each case, instead of the fixture's, so the login state and the count of beeps
    // start afresh.
    ModelHarness harness;
    harness.loginFails = c.fails;
    model_ = harness.make();
    battery_ = make();
    GeneralSettings view(*model_, *battery_);
    EXPECT_FALSE(view.launchAtLogin()->isChecked());
    // The click turns the switch on by itself before the outcome is known. When registering fails
    // it has to go back to off, with one beep to tell the user.
    view.launchAtLogin()->click();
    EXPECT_EQ(view.launchAtLogin()->isChecked(), c.checked);
    EXPECT_EQ(harness.loginEnabled, c.checked);
    EXPECT_EQ(harness.beeps, c.beeps);
  }
}

TEST_F(GeneralSettingsTest, TheLidAndPluggedInSwitchesShowWhereTheyMeanSomething) {
  struct Case {
    const char* name;
    bool lid;
    bool battery;
  };
  // The four pairs of the two conditions, so that each switch is shown to depend on its own and
  // not on the other's.
  for (const Case& c :
       {Case{"desktop", false, false}, Case{"laptop", true, true},
        Case{"lid without a battery reading", true, false}, Case{"battery, no lid", false, true}}) {
    SCOPED_TRACE(c.name);
    harness_.hasLid = c.lid;
    if (c.battery)
      setBattery(60, Power::battery);
    else
      removeBattery();
    build();
    // The switch's parent is the row that holds it, and the row is what gets hidden, so visibility
    // is asked of the parent.
    auto shown = [&](QWidget* control) { return control->parentWidget()->isVisibleTo(view_.get()); };
    EXPECT_EQ(shown(view_->keepAwakeWithLidClosed()), c.lid);
    EXPECT_EQ(shown(view_->keepAwakeWhilePluggedIn()), c.battery);
    // Both start unchecked, whether their rows show or not.
    EXPECT_FALSE(view_->keepAwakeWithLidClosed()->isChecked());
    EXPECT_FALSE(view_->keepAwakeWhilePluggedIn()->isChecked());
  }
}

TEST_F(GeneralSettingsTest, TheLidSwitchWritesThroughAndTheNoteFollowsIt) {
  harness_.hasLid = true;
  build();
  // The note with the switch off. It is compared twice, at the start and after the switch has been
  // on and off again.
  const std::string sleeps =
      "Closing the lid sleeps the computer unless “Also when the lid is closed” is on. Quitting Solvane stops "
      "keeping the computer awake.";
  EXPECT_EQ(view_->note()->text().toStdString(), sleeps);
  view_->keepAwakeWithLidClosed()->click();
  EXPECT_TRUE(harness_.settings()->value("keepAwakeWithLidClosed").toBool());
  EXPECT_EQ(view_->note()->text().toStdString(),
            "Closing the lid keeps the computer awake while a session runs (on battery, down to the battery "
            "floor). Quitting Solvane stops keeping the computer awake.");
  view_->keepAwakeWhilePluggedIn()->click();
  EXPECT_TRUE(model_->keepAwakeWhilePluggedIn());

  // The lid hold goes with the switch while a session runs.
  model_->start();
  // The switch was turned on above, before start(), so the session holds the lid from its
  // beginning.
  EXPECT_TRUE(model_->engine().holdsLid());
  // The second click turns the switch off in the middle of the session. The lid hold must be
  // dropped at once, not at the session's end, and the note goes back to its first text.
  view_->keepAwakeWithLidClosed()->click();
  EXPECT_FALSE(model_->engine().holdsLid());
  EXPECT_EQ(view_->note()->text().toStdString(), sleeps);
}

TEST_F(GeneralSettingsTest, TextsInVietnamese) {
  setBattery(60, Power::battery);
  build(true);
  std::vector<std::string> labels;
  // findChildren() returns hidden labels too. That is why the list has the lid's row on a machine
  // without a lid, and the rows for the icon's style and the charge limit while their switches are
  // off.
  for (QLabel* label : view_->findChildren<QLabel*>(QStringLiteral("label")))
    labels.push_back(label->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Giữ cả màn hình sáng khi giữ thức",
                        "Khi phiên giữ thức kết thúc",
                        "Đang dùng pin, dừng khi còn",
                        "Mở Solvane cùng máy",
                        "Cả khi gập máy",
                        "Giữ thức khi đang cắm sạc",
                        "Hiện biểu tượng pin kiểu cũ trong khay hệ thống (dễ đọc)",
                        "Kiểu biểu tượng",
                        "Cảnh báo pin",
                        "Báo khi pin còn 20%",
                        "…và báo lần nữa khi còn 10%",
                        "Báo khi sạc tới 80% (rút sạc để pin bền hơn)",
                        "Mức nhắc rút sạc: 80%",
                    }));
  // No lid, no word of one.
  EXPECT_EQ(view_->findChild<QLabel*>(QStringLiteral("note"))->text(), "Thoát Solvane là thôi giữ thức.");
  // Set before the new model is made, and a new view is built over that model, so the note is
  // worded for a machine with a lid from the start.
  harness_.hasLid = true;
  model_ = harness_.make({.vietnamese = true});
  GeneralSettings withLid(*model_, *battery_);
  EXPECT_EQ(withLid.note()->text(),
            "Gập máy thì máy ngủ, trừ khi bật “Cả khi gập máy”. Thoát Solvane là thôi giữ thức.");
  withLid.keepAwakeWithLidClosed()->click();
  EXPECT_EQ(withLid.note()->text(),
            "Trong phiên giữ thức, gập máy thì máy vẫn thức (khi dùng pin, đến mức pin "
            "đã chọn). Thoát Solvane là thôi giữ thức.");
  EXPECT_EQ(view_->thenAction()->itemText(0), "Không làm gì");
  EXPECT_EQ(view_->minBattery()->itemText(0), "Không bao giờ");
  EXPECT_EQ(section().header()->text(), "Pin");
}

}  // namespace
}  // namespace solvane

namespace solvane {
namespace {

// A suite name of its own over the plain battery fixture: these tests build the whole settings
// window and not the tab alone.
class SettingsWindowFitTest : public test_support::BatteryModelFixture {};

// In the settings window the General tab shows every line whole, with and without the battery
// section, at the system font size and a quarter larger: what does not fit the screen scrolls, and
// Tab stops only on controls that can be seen, in the order they are seen.
TEST_F(SettingsWindowFitTest, TheGeneralTabFitsAndTabsInVisualOrder) {
  // The font is set for the whole application, so the original is kept and put back after the
  // loops; later tests would otherwise be laid out a quarter larger.
  const QFont systemFont = QApplication::font();
  for (bool withBattery : {false, true}) {
    for (double scale : {1.0, 1.25}) {
      SCOPED_TRACE(std::string(withBattery ? "battery" : "no battery") + " at " + std::to_string(scale));
      QFont font = systemFont;
      // Scaled from the system font in every pass and not from the last one used, so the factor
      // does not build up: 10 points become 12.5, and in the next round 10 again.
      font.setPointSizeF(systemFont.pointSizeF() * scale);
      QApplication::setFont(font);
      removeBattery();
      if (withBattery) setBattery(64, Power::battery);
      ModelHarness harness;
      auto model = harness.make();
      auto battery = make(false);
      settle(*battery);
      UpdaterModel updater;
      test_support::RecordingDesktop desktop;
      PallisSettingsView view(
          AppInfo::make(AppLanguage(false)), updater, [&] { return new GeneralSettings(*model, *battery); },
          desktop.make(false, "/opt/Solvane.app"));
      view.show();
      QCoreApplication::processEvents();

      auto* form = view.general()->findChild<PallisForm*>();
      ASSERT_NE(form, nullptr);
      QWidget* page = form->page();
      // The available area leaves out the desktop's panels, and the window's frame counts towards
      // the height compared with it.
      const QRect screen = view.screen()->availableGeometry();
      EXPECT_LE(view.frameGeometry().height(), screen.height());
      // The window grows for the battery section as far as the screen allows, and is never smaller.
      EXPECT_EQ(view.size().width(), PallisSettingsView::width);
      // The standard height is exact only without a battery at the normal font size. With the
      // larger font and no battery the window may or may not need to grow, so that case is left
      // open.
      if (withBattery) {
        EXPECT_GT(view.size().height(), PallisSettingsView::height);
      } else if (scale == 1.0) {
        EXPECT_EQ(view.size().height(), PallisSettingsView::height);
      }
      EXPECT_GE(page->height(), page->heightForWidth(page->width())) << "the page is squeezed";
      // What the viewport cannot show at once. A page of 700 in a viewport of 500 hides 200, so
      // the scroll bar has to reach at least 200 for the last line to come into view. Zero or less
      // means that everything fits.
      const int hidden = page->height() - form->viewport()->height();
      if (hidden > 0) {
        EXPECT_GE(form->verticalScrollBar()->maximum(), hidden) << "part of the page cannot be reached";
      }
      for (QLabel* label : page->findChildren<QLabel*>()) {
        // Only wrapped labels can lose lines when they are given too little height, and hidden
        // ones have no layout worth measuring.
        if (!label->isVisibleTo(page) || !label->wordWrap()) continue;
        SCOPED_TRACE(label->text().toStdString());
        // heightForWidth() includes the label's margins while contentsRect() does not, so the
        // margins are taken off before the two are compared.
        EXPECT_GE(label->contentsRect().height(), label->heightForWidth(label->width()) -
                                                      label->contentsMargins().top() -
                                                      label->contentsMargins().bottom())
            << "a wrapped text is cut";
      }

      // Tab from the tab bar through the page and back: each stop visible and below the one before.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
      // Starting from the tab bar makes the first Tab enter the page from above. The window has to
      // be active by then, as focusWidget() reports only the focus of the active window.
      view.tabs()->tabBar()->setFocus();
      // Below any real position, so the first stop always passes, and still -1 after the loop if
      // no stop was on the page.
      int lastTop = -1;
      // The walk normally ends when the focus leaves the page; 40 is only a bound, so a focus that
      // never leaves cannot keep the test running.
      for (int i = 0; i < 40; ++i) {
        // A null widget sends the key to whatever has the focus, so each press goes on from the
        // stop before. The cast picks the QWidget overload over the QWindow one.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (!page->isAncestorOf(focus)) break;
        SCOPED_TRACE(focus->metaObject()->className());
        EXPECT_TRUE(focus->isVisibleTo(page));
        // Measured from the page's top and not the screen's, so the scrolling that brings a
        // control into view does not change the order. Equal heights are allowed, since one row
        // may hold several stops, such as a stepper's two buttons.
        const int top = focus->mapTo(page, QPoint(0, 0)).y();
        EXPECT_GE(top, lastTop) << "out of visual order";
        lastTop = top;
      }
      EXPECT_GT(lastTop, 0) << "Tab never reached the page's controls";
    }
  }
  QApplication::setFont(systemFont);
}

}  // namespace
}  // namespace solvane
