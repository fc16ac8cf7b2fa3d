/*
 * Checks battery alerts from the plain decisions up to a notification service on a private bus.
 * The model tests write a power-supply tree, let the model read it by being made, polled or
 * refreshed, and settle before they look at the results. Each reading goes to an engine that holds
 * the alert rules and the levels that have already fired, and an alert leaves as a notification
 * or, when that is not possible, as a panel with a beep. The tree and the fake's answers have to
 * be set before the model is made, because its first reading can already ask for permission and
 * alert.
 */
#include "app/velk_battery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "app/tests/battery_test_support.h"
#include "interface/fenn_icons.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::Power;
using test_support::ScratchFolder;

// Plain decisions.

TEST(BatteryDecisionsTest, RulesFromSettings) {
  struct Case {
    bool alertsOn;
    int64_t low1, low2;
    bool highOn;
    int64_t high;
    std::vector<int64_t> lows;
    std::optional<int64_t> highLevel;
  };
  // A low level counts from 1 to 99: 0, -5 and 100 are dropped, while 1 and 99 stay. Equal levels
  // merge, and the rest run from high to low, so 15 and 30 become 30, 15. The high level is pulled
  // into 50 to 100 instead of dropped: 40 gives 50 and 120 gives 100. With alerts off both kinds
  // vanish, even though the high one is switched on.
  const std::vector<Case> cases{
      {.alertsOn = true,
       .low1 = 20,
       .low2 = 10,
       .highOn = false,
       .high = 80,
       .lows = {20, 10},
       .highLevel = std::nullopt},
      {.alertsOn = true,
       .low1 = 20,
       .low2 = 20,
       .highOn = false,
       .high = 80,
       .lows = {20},
       .highLevel = std::nullopt},
      {.alertsOn = true,
       .low1 = 15,
       .low2 = 30,
       .highOn = false,
       .high = 80,
       .lows = {30, 15},
       .highLevel = std::nullopt},
      {.alertsOn = true,
       .low1 = 20,
       .low2 = 0,
       .highOn = false,
       .high = 80,
       .lows = {20},
       .highLevel = std::nullopt},
      {.alertsOn = true,
       .low1 = 100,
       .low2 = 0,
       .highOn = false,
       .high = 80,
       .lows = {},
       .highLevel = std::nullopt},
      {.alertsOn = true,
       .low1 = -5,
       .low2 = 99,
       .highOn = false,
       .high = 80,
       .lows = {99},
       .highLevel = std::nullopt},
      {.alertsOn = true, .low1 = 1, .low2 = 1, .highOn = true, .high = 80, .lows = {1}, .highLevel = 80},
      {.alertsOn = true,
       .low1 = 20,
       .low2 = 10,
       .highOn = true,
       .high = 40,
       .lows = {20, 10},
       .highLevel = 50},
      {.alertsOn = true,
       .low1 = 20,
       .low2 = 10,
       .highOn = true,
       .high = 120,
       .lows = {20, 10},
       .highLevel = 100},
      {.alertsOn = false,
       .low1 = 20,
       .low2 = 10,
       .highOn = true,
       .high = 80,
       .lows = {},
       .highLevel = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.alertsOn << " " << c.low1 << " " << c.low2 << " " << c.highOn << " " << c.high);
    EXPECT_EQ(batteryAlertRules(c.alertsOn, c.low1, c.low2, c.highOn, c.high),
              AlertRules(c.lows, c.highLevel));
  }
  // The icon turns low at the highest alert level, or at 20 when there is none. The second list is
  // deliberately not in descending order, so taking its first entry would give 15 and fail.
  EXPECT_EQ(batteryIconLowLevel(AlertRules({}, std::nullopt)), 20);
  EXPECT_EQ(batteryIconLowLevel(AlertRules({15, 30}, std::nullopt)), 30);
}

TEST(BatteryDecisionsTest, StyleFromItsStoredText) {
  EXPECT_EQ(batteryIconStyle("inside"), BatteryIcon::Style::percentInside);
  EXPECT_EQ(batteryIconStyle("icon"), BatteryIcon::Style::iconOnly);
  // The match is exact, including case: "Inside" falls back to the percentage beside the icon,
  // just like an empty or unknown text.
  for (const char* other : {"beside", "Beside", "", "Inside"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(batteryIconStyle(other), BatteryIcon::Style::percentBeside);
  }
}

TEST(BatteryDecisionsTest, NotificationIdentifiers) {
  // A whole number of seconds keeps one decimal. 1750280400.1 has no exact binary form, so the
  // text must be the short decimal and not the stored value's full expansion.
  EXPECT_EQ(batteryNotificationIdentifier(1750280400.0), "battery-1750280400.0");
  EXPECT_EQ(batteryNotificationIdentifier(1750280400.25), "battery-1750280400.25");
  EXPECT_EQ(batteryNotificationIdentifier(1750280400.1), "battery-1750280400.1");
  EXPECT_EQ(batteryNotificationIdentifier(0.5), "battery-0.5");
}

// The model over a fixture power-supply tree.

class BatteryModelTest : public test_support::BatteryModelFixture {};

// Each step changes the tree and lets the power-source poll notice it.
TEST_F(BatteryModelTest, LowAlertsFireOnceAndReArm) {
  setBattery(50, Power::battery);
  auto model = make();
  settle(*model);
  EXPECT_EQ(model->notificationsAllowed(), true);

  struct Step {
    int percent;
    Power power;
    std::vector<std::string> titles;  // delivered by this step
  };
  // The hysteresis is two points: after firing at 20, a reading of 21 changes nothing and 22
  // re-arms. At 8 only the 10 level is new, as 20 has already fired. Charging at 6 re-arms both,
  // yet unplugging at 6 gives a single alert, named after the lowest level reached.
  const std::vector<Step> steps{
      {.percent = 21, .power = Power::battery, .titles = {}},
      {.percent = 20, .power = Power::battery, .titles = {"Battery at 20% (below 20%)"}},
      {.percent = 19, .power = Power::battery, .titles = {}},
      {.percent = 21, .power = Power::battery, .titles = {}},  // back within the hysteresis: still fired
      {.percent = 19, .power = Power::battery, .titles = {}},
      {.percent = 22, .power = Power::battery, .titles = {}},  // moved back by the hysteresis: re-armed
      {.percent = 20, .power = Power::battery, .titles = {"Battery at 20% (below 20%)"}},
      {.percent = 8, .power = Power::battery, .titles = {"Battery at 8% (below 10%)"}},
      {.percent = 5, .power = Power::battery, .titles = {}},
      {.percent = 6, .power = Power::charging, .titles = {}},  // plugging in re-arms both
      {.percent = 6, .power = Power::battery, .titles = {"Battery at 6% (below 10%)"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i << " at " << steps[i].percent << "%");
    // Titles pile up over the whole test, so each step compares only those added after this count.
    const size_t before = notifications_->titles().size();
    setBattery(steps[i].percent, steps[i].power);
    model->pollPowerSources();
    settle(*model);
    EXPECT_EQ(model->snapshot().percent, steps[i].percent);
    std::vector<std::string> titles = notifications_->titles();
    EXPECT_EQ(std::vector<std::string>(titles.begin() + before, titles.end()), steps[i].titles);
  }
  // Every notification was delivered, so the panel that stands in for a failed one must never have
  // been made.
  EXPECT_EQ(alerts_->panel(), nullptr);
  for (const auto& n : notifications_->delivered()) {
    EXPECT_EQ(n.identifier, "battery-1750280400.0");
    EXPECT_EQ(n.appName, "Solvane");
    EXPECT_EQ(n.desktopEntry, "com.fennick.solvane");
    EXPECT_EQ(n.icon, "file:///opt/icons/com.fennick.solvane.png");
  }
}

TEST_F(BatteryModelTest, ChargeLimitReminderWhenOn) {
  setBattery(70, Power::charging);
  auto model = make();
  model->setHigh(40);  // clamped to 50
  model->setHighOn(true);
  EXPECT_EQ(model->engine().rules.highLevel, 50);
  model->setHigh(80);
  struct Step {
    int percent;
    std::vector<std::string> titles;  // delivered by this step
  };
  // The reminder mirrors the low alerts. It fires at 80 and stays quiet at 81 and 79, since 79 is
  // only one point below; 78 re-arms it, and the next 80 fires again.
  const std::vector<Step> steps{
      {.percent = 79, .titles = {}}, {.percent = 80, .titles = {"Battery charged to 80%"}},
      {.percent = 81, .titles = {}}, {.percent = 79, .titles = {}},
      {.percent = 78, .titles = {}}, {.percent = 80, .titles = {"Battery charged to 80%"}}};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i << " at " << steps[i].percent << "%");
    const size_t before = notifications_->titles().size();
    setBattery(steps[i].percent, Power::charging);
    model->refresh();
    settle(*model);
    std::vector<std::string> titles = notifications_->titles();
    EXPECT_EQ(std::vector<std::string>(titles.begin() + before, titles.end()), steps[i].titles);
  }
}

// At 15% with levels 20 and 10, only 20 fires. Changing the settings replaces the rules but
// neither evaluates the last reading again nor forgets that 20 has fired.
TEST_F(BatteryModelTest, NewRulesWaitForTheNextReadingAndKeepWhatFired) {
  setBattery(15, Power::battery);
  auto model = make();
  settle(*model);
  EXPECT_EQ(notifications_->titles(), std::vector<std::string>{"Battery at 15% (below 20%)"});

  model->setAlertsOn(false);
  EXPECT_TRUE(model->engine().rules.lowLevels.empty());
  // The fired levels outlive the switch. Were they cleared here, turning alerts off and on again
  // would repeat an alert the user has already seen.
  EXPECT_EQ(model->engine().firedLow, (std::set<int64_t>{20}));
  model->setAlertsOn(true);
  model->setLow1(30);
  settle(*model);
  EXPECT_EQ(notifications_->titles().size(), 1u);  // nothing until the next reading
  EXPECT_EQ(model->engine().rules.lowLevels, (std::vector<int64_t>{30, 10}));

  // The charge is still 15%, but 30 is a level that has not fired, so the same reading now alerts
  // for it.
  model->refresh();
  settle(*model);
  EXPECT_EQ(notifications_->titles().back(), "Battery at 15% (below 30%)");
}

TEST_F(BatteryModelTest, SettingsUseTheirKeysAndDefaults) {
  setBattery(50, Power::battery);
  auto model = make();
  EXPECT_FALSE(model->showIcon());
  EXPECT_EQ(model->styleRaw(), "beside");
  EXPECT_TRUE(model->alertsOn());
  EXPECT_EQ(model->low1(), 20);
  EXPECT_EQ(model->low2(), 10);
  EXPECT_FALSE(model->highOn());
  EXPECT_EQ(model->high(), 80);
  EXPECT_EQ(model->engine().rules, AlertRules({20, 10}, std::nullopt));

  model->setStyleRaw("icon");
  model->setLow2(0);
  EXPECT_EQ(settings_->value("battery.style").toString(), "icon");
  EXPECT_EQ(settings_->value("battery.low2").toInt(), 0);
  // Written by other means: counts from its next use.
  settings_->setValue("battery.low1", 35);
  EXPECT_EQ(model->low1(), 35);
  // The getter reads the store directly, while the engine keeps the rules built by the last
  // setter. Those came from low1 at 20 and low2 at 0, which adds no level, so 35 is not among them
  // yet.
  EXPECT_EQ(model->engine().rules.lowLevels, (std::vector<int64_t>{20}));
}

TEST_F(BatteryModelTest, StyleRedrawsTheIconAtOnce) {
  setBattery(50, Power::battery);
  auto model = make();
  EXPECT_FALSE(model->icon().image.isNull());
  const int beside = model->icon().image.width();
  // No poll or settle follows, so the narrower image has to be ready when the setter returns.
  model->setStyleRaw("icon");
  EXPECT_LT(model->icon().image.width(), beside);
  // This text matches no style exactly and so falls back to the percentage beside the icon, which
  // brings the first width back.
  model->setStyleRaw("Beside");
  EXPECT_EQ(model->icon().image.width(), beside);
}

TEST_F(BatteryModelTest, NoBatteryNeverAsksNorAlerts) {
  removeBattery();
  auto model = make();
  settle(*model);
  // Permission is requested only where there is a battery, so the answer stays unset, which is
  // distinct from a refusal.
  EXPECT_EQ(notifications_->asked(), 0);
  EXPECT_EQ(model->notificationsAllowed(), std::nullopt);
  EXPECT_EQ(model->line(), std::nullopt);
  EXPECT_TRUE(notifications_->titles().empty());
}

TEST_F(BatteryModelTest, PanelWhenDeliveryFailsOrNotificationsAreOff) {
  setBattery(50, Power::battery);
  // Permission and delivery are separate: the service still allows notifications here but refuses
  // each one handed to it. At 50% no alert of the model's own gets in the way.
  notifications_->setRefuse(true);
  auto model = make();
  settle(*model);
  EXPECT_EQ(model->notificationsAllowed(), true);

  const BatteryAlert low{BatteryAlert::Kind::low(20), 19};
  model->notify(low);
  EXPECT_EQ(alerts_->panel(), nullptr);  // only once the delivery has answered
  settle(*model);
  ASSERT_NE(alerts_->panel(), nullptr);
  EXPECT_TRUE(alerts_->panel()->isVisible());
  EXPECT_EQ(beeps_, 1);
}

TEST_F(BatteryModelTest, NotificationsOffShowThePanelAtOnceAndAgainOnRefusal) {
  setBattery(50, Power::battery);
  notifications_->setAnswer(false);
  auto model = make();
  settle(*model);
  EXPECT_EQ(model->notificationsAllowed(), false);

  model->notify(BatteryAlert{BatteryAlert::Kind::low(20), 19});
  ASSERT_NE(alerts_->panel(), nullptr);
  // A QPointer turns null when its widget is destroyed, which lets the check after the settle
  // prove that the replaced panel was deleted and not merely hidden.
  QPointer<QWidget> first = alerts_->panel();
  model->notify(BatteryAlert{BatteryAlert::Kind::low(10), 9});
  QPointer<QWidget> second = alerts_->panel();
  EXPECT_NE(first, second);
  settle(*model);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(notifications_->titles().size(), 2u);  // still handed to the service: it took them

  // Both deliveries refused as well: each answer brings a new panel; only the last stays.
  notifications_->setRefuse(true);
  model->notify(BatteryAlert{BatteryAlert::Kind::low(20), 19});
  model->notify(BatteryAlert{BatteryAlert::Kind::low(10), 9});
  settle(*model);
  int open = 0;
  // The search covers all top-level windows, because the panel accessor knows only the current one
  // and would not show an older panel left open.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == "batteryAlertPanel" && window->isVisible()) ++open;
  }
  EXPECT_EQ(open, 1);
  EXPECT_EQ(alerts_->panel()->findChild<QLabel*>("title")->text(), "Battery at 9% (below 10%)");
  // The first two alerts beep once each, as their deliveries succeed. The next two beep when shown
  // at once and again when their deliveries are refused: 2 + 4 = 6.
  EXPECT_EQ(beeps_, 6);
}

TEST_F(BatteryModelTest, NoAnswerYetAndDeliveredMeansNoPanel) {
  setBattery(50, Power::battery);
  removeBattery();  // never asks, so no answer ever arrives
  auto model = make();
  setBattery(50, Power::battery);
  model->refresh();
  // With no answer yet, the model does not treat notifications as off: it hands the alert over and
  // would show a panel only if the delivery failed.
  model->notify(BatteryAlert{BatteryAlert::Kind::low(20), 19});
  settle(*model);
  EXPECT_EQ(model->notificationsAllowed(), std::nullopt);
  EXPECT_EQ(alerts_->panel(), nullptr);
  EXPECT_EQ(notifications_->titles().size(), 1u);
}

// The real path: the session bus's notification service, here dbusmock on a private bus.
// Polled by its owner (the app's engine tick), the model has no timer of its own, so the regular refresh
// rides on the polls: once its interval has passed, or when the clock went back.
TEST_F(BatteryModelTest, PolledByItsOwnerTheRegularRefreshRidesOnThePolls) {
  setBattery(50, Power::battery);
  refreshInterval_ = std::chrono::minutes(1);
  std::unique_ptr<BatteryModel> model = make();
  int refreshes = 0;
  // The charge stays at 50% throughout, so a change signal here points to a regular refresh and
  // not to a new reading.
  QObject::connect(model.get(), &BatteryModel::changed, [&] { ++refreshes; });
  struct Step {
    int advanceSeconds;
    bool refreshed;
  };
  // The waits add up from the last refresh: 5, 55, then 60 seconds, which reaches the minute.
  // Going back 120 seconds refreshes at once and starts the count anew from the earlier time, so
  // 59 seconds is too soon and one more is enough.
  for (const Step& step : {Step{5, false}, Step{50, false}, Step{5, true}, Step{5, false}, Step{-120, true},
                           Step{59, false}, Step{1, true}}) {
    SCOPED_TRACE(step.advanceSeconds);
    clock_ += std::chrono::seconds(step.advanceSeconds);
    refreshes = 0;
    model->pollPowerSources();
    EXPECT_EQ(refreshes > 0, step.refreshed);
  }
}

TEST_F(BatteryModelTest, AlertReachesTheNotificationServiceOnTheBus) {
  if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  test_support::DBusMock mock(bus, "notification_daemon", "org.freedesktop.Notifications");
  // The fake is dropped, and the model is put together by hand below so that its notifications go
  // over the bus.
  notifications_ = nullptr;

  setBattery(15, Power::battery);
  BatteryModelSystem system;
  system.language = AppLanguage(false);
  system.settings = settings_;
  system.powerSources = std::make_shared<platform::SysfsPowerSources>(supplies_.root().string());
  system.notifications = std::make_shared<platform::SessionBusNotifications>(bus.address());
  system.clock = [] { return dateFromSeconds(1750280400.5); };
  system.trayLook = [] { return TrayLook::light; };
  system.beep = [] {};
  system.pollInterval = std::chrono::milliseconds::zero();
  system.refreshInterval = std::chrono::milliseconds::zero();
  BatteryModel model(std::move(system));
  // The panel holder refers to the model, so it is declared after it and destroyed before it.
  BatteryAlertPanel alerts(model, false);
  settle(model);
  EXPECT_EQ(model.notificationsAllowed(), true);
  // The service took the notification, so nothing had to fall back to a panel.
  EXPECT_EQ(alerts.panel(), nullptr);

  using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;
  // A second connection asks the mock what it received, so the check rests on what crossed the bus
  // and not on the model's own account.
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy =
      platform::busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  std::vector<std::string> titles;
  for (const Call& call : calls) {
    // A recorded call holds a time stamp, the method's name and its arguments. In Notify the title
    // is the fourth argument, after the application name, the replaced id and the icon; other
    // calls, such as capability queries, are passed over.
    if (call.get<1>() == "Notify") titles.push_back(call.get<2>()[3].get<std::string>());
  }
  EXPECT_EQ(titles, std::vector<std::string>{"Battery at 15% (below 20%)"});
}

}  // namespace
}  // namespace solvane
