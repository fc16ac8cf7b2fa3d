// The real tool and app of this build where no desktop runs, as in an SSH session: no DISPLAY, no
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM and no session bus, with python3-dbusmock's logind on a private
// system bus. The tool starts the app, which runs headless and holds logind's lock, and a desktop app
// started later takes the mailbox over from it, unless it does not answer; a scheduled sleep is announced in
// the log and performed (a dry run) after its minute, or cancelled; and what `make run` starts says in one
// line why it runs without a desktop.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/end_to_end/end_to_end_support.h"
#include "engine/mailbox.h"
#include "engine/velk_info.h"
#include "platform/application_service.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramRun;
using test_support::waitUntil;

constexpr const char* kNoDisplayLine =
    "Solvane runs without a desktop (neither DISPLAY nor WAYLAND_DISPLAY is set): no tray icon or windows; "
    "it serves agents through the solvane tool.";

struct Inhibitor {
  std::string what;
  std::string who;
  std::string mode;
  friend bool operator==(const Inhibitor&, const Inhibitor&) = default;
};

// A home as a remote login gives one: the scratch folders and mailbox of the other end-to-end tests,
// but no display, no Qt platform and no session bus (XDG_RUNTIME_DIR holds none). The system bus is a
// private one, with logind when the test asks for it. Every app started there is ended with it.
class RemoteHome {
 public:
  explicit RemoteHome(bool logind = false)
      : environment_(test_support::processEnvironment(root_.path().string(), "")) {
    environment_.remove("QT_QPA_PLATFORM");
    environment_.remove("DBUS_SESSION_BUS_ADDRESS");
    environment_.insert("DBUS_SYSTEM_BUS_ADDRESS", QString::fromStdString(systemBus_.address()));
    if (logind)
      logind_ = std::make_unique<test_support::DBusMock>(systemBus_, "logind", "org.freedesktop.login1");
  }
  ~RemoteHome() {
    for (pid_t pid : apps()) kill(pid, SIGTERM);
    waitUntil([&] { return apps().empty(); });
  }
  RemoteHome(const RemoteHome&) = delete;
  RemoteHome& operator=(const RemoteHome&) = delete;

  // A session bus as a login shares it with the desktop that comes later, with the user's service
  // manager on it (python3-dbusmock's systemd), whose environment starts as `managerEnvironment`.
  void addSessionBus(const std::vector<std::string>& managerEnvironment) {
    sessionBus_ = std::make_unique<test_support::PrivateBus>();
    manager_ = std::make_unique<test_support::DBusMock>(*sessionBus_, "systemd", "org.freedesktop.systemd1");
    auto connection = sdbus::createSessionBusConnectionWithAddress(sessionBus_->address());
    platform::busProxy(*connection, "org.freedesktop.systemd1", "/org/freedesktop/systemd1")
        ->callMethod("AddProperty")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(std::string("org.freedesktop.systemd1.Manager"), std::string("Environment"),
                       sdbus::Variant(managerEnvironment));
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(sessionBus_->address()));
  }
  // A notification service on that session bus that shows buttons (python3-dbusmock's).
  void addNotificationService() {
    notifications_ = std::make_unique<test_support::DBusMock>(*sessionBus_, "notification_daemon",
                                                              "org.freedesktop.Notifications",
                                                              R"({"capabilities": "body actions"})");
  }
  // The arguments of each notification the service took.
  std::vector<std::vector<sdbus::Variant>> notifications() const {
    return test_support::recordedNotifyCalls(sessionBus_->address());
  }
  // The user clicks `key` on the service's notification `id`.
  void click(uint32_t id, const std::string& key) const {
    auto connection = sdbus::createSessionBusConnectionWithAddress(sessionBus_->address());
    platform::busProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications")
        ->callMethod("EmitSignal")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"),
                       std::string("us"),
                       std::vector<sdbus::Variant>{sdbus::Variant(id), sdbus::Variant(key)});
  }
  // A launcher's click on the app, or the desktop's autostart of it.
  void activateApp() const {
    platform::activate(std::string(VelkInfo::appID), std::string(VelkInfo::busObjectPath),
                       sessionBus_->address());
  }

  const QProcessEnvironment& environment() const { return environment_; }
  Mailbox mailbox() const { return Mailbox{root_.path() / "mailbox"}; }
  std::set<pid_t> apps() const { return test_support::appsOn(mailbox().base); }
  ProgramRun tool(const QStringList& arguments) const {
    return test_support::run(SOLVANE_TOOL_PROGRAM, arguments, environment_);
  }

  // The app's log lines without their time stamps.
  std::vector<std::string> log() const {
    std::istringstream file(
        test_support::readFile(root_.path() / "state" / "com.fennick.solvane" / "app.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
  // The index of the first log line that starts with `start`; none when no line does.
  std::optional<size_t> logLine(const std::string& start) const {
    const std::vector<std::string> lines = log();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with(start)) return i;
    }
    return std::nullopt;
  }

  std::vector<Inhibitor> inhibitors() const {
    auto connection = sdbus::createSessionBusConnectionWithAddress(systemBus_.address());
    auto proxy = platform::busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> listed;
    proxy->callMethod("ListInhibitors").onInterface("org.freedesktop.login1.Manager").storeResultsTo(listed);
    std::vector<Inhibitor> result;
    for (const auto& entry : listed) result.push_back({entry.get<0>(), entry.get<1>(), entry.get<3>()});
    return result;
  }

 private:
  test_support::ScratchFolder root_;
  test_support::PrivateBus systemBus_;
  std::unique_ptr<test_support::DBusMock> logind_;
  std::unique_ptr<test_support::PrivateBus> sessionBus_;
  std::unique_ptr<test_support::DBusMock> manager_;
  std::unique_ptr<test_support::DBusMock> notifications_;
  QProcessEnvironment environment_;
};

TEST(HeadlessEndToEndTest, OverARemoteLoginTheToolKeepsTheComputerAwakeThroughAHeadlessApp) {
  RemoteHome home(true);
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_TRUE(keep.out.starts_with("Keeping the computer awake until ")) << keep.out;
  const std::optional<AwakeState> state = home.mailbox().loadState();
  ASSERT_TRUE(state && state->appPID && state->session);
  const pid_t app = static_cast<pid_t>(*state->appPID);
  EXPECT_EQ(home.apps(), std::set<pid_t>{app});
  EXPECT_TRUE(waitUntil([&] { return home.logLine(kNoDisplayLine).has_value(); }))
      << "no line saying the app runs without a desktop";
  EXPECT_TRUE(
      waitUntil([&] { return home.inhibitors() == std::vector<Inhibitor>{{"idle", "Solvane", "block"}}; }));

  ProgramRun stop = home.tool({"stop_keep_awake"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out, "Stopped keeping the computer awake.\n");
  EXPECT_TRUE(waitUntil([&] { return home.inhibitors().empty(); }));
  EXPECT_EQ(home.apps(), std::set<pid_t>{app}) << "the app stays to serve the next request";
}

// A desktop app started after the tool started a headless one (an SSH call earlier, a display that came
// later) takes the mailbox over: the session and the schedule are there, held, and the headless app is
// gone. A headless app started then quits and leaves the desktop app alone.
TEST(HeadlessEndToEndTest, ADesktopAppStartedLaterTakesTheSessionAndScheduleOverFromTheHeadlessApp) {
  RemoteHome home(true);
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h", "--reason", "Render"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  ProgramRun schedule = home.tool({"schedule_power", "--action", "shutdown", "--at", "3h"});
  EXPECT_EQ(schedule.status, 0) << schedule.err;
  const std::optional<AwakeState> before = home.mailbox().loadState();
  ASSERT_TRUE(before && before->appPID && before->session && before->schedule);
  const pid_t headless = static_cast<pid_t>(*before->appPID);
  const std::vector<Inhibitor> held{{"idle", "Solvane", "block"}};
  EXPECT_TRUE(waitUntil([&] { return home.inhibitors() == held; }));

  QProcessEnvironment environment = home.environment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess desktop;
  desktop.setProcessEnvironment(environment);
  desktop.start(SOLVANE_APP_PROGRAM, {});
  // Ended when the QProcess goes, whatever the outcome.
  ASSERT_TRUE(desktop.waitForStarted());
  const pid_t desktopPID = static_cast<pid_t>(desktop.processId());
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<AwakeState> state = home.mailbox().loadState();
    return state && state->appPID == desktopPID;
  })) << "the desktop app did not take over";
  EXPECT_TRUE(waitUntil([&] { return kill(headless, 0) != 0; })) << "the headless app is still there";
  EXPECT_EQ(home.apps(), std::set<pid_t>{desktopPID});

  const std::optional<AwakeState> after = home.mailbox().loadState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->session, before->session);
  EXPECT_EQ(after->schedule, before->schedule);
  EXPECT_TRUE(waitUntil([&] { return home.inhibitors() == held; })) << "the hold did not come back";
  EXPECT_TRUE(home.logLine("Solvane hands the mailbox over to the desktop app (process " +
                           std::to_string(desktopPID) + ") and quits."));
  EXPECT_TRUE(home.logLine("Solvane took the mailbox over from the app without a desktop (process " +
                           std::to_string(headless) + ")."));
  ProgramRun status = home.tool({"awake_status"});
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;
  EXPECT_NE(status.out.find("Scheduled shutdown at "), std::string::npos) << status.out;

  // Never the other way round.
  ProgramRun second = test_support::run(SOLVANE_APP_PROGRAM, {"--headless"}, home.environment());
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(home.apps(), std::set<pid_t>{desktopPID});
  ProgramRun stop = home.tool({"stop_keep_awake"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_TRUE(waitUntil([&] { return home.inhibitors().empty(); }));
  EXPECT_EQ(home.mailbox().loadState()->appPID, desktopPID);
  EXPECT_EQ(desktop.state(), QProcess::Running) << desktop.readAllStandardError().toStdString();
  desktop.terminate();
  EXPECT_TRUE(desktop.waitForFinished(10000));
}

// A desktop that comes up after the headless app started reaches it, not a new app, when a launcher or
// its autostart activates Solvane on the shared session bus: the headless app starts its desktop copy on
// the display the user's service manager names, which takes the session over. Without such a display it
// stays as it is and says so.
TEST(HeadlessEndToEndTest, AnActivationFromADesktopThatCameLaterStartsTheDesktopAppThere) {
  RemoteHome home(true);
  // The desktop's display is a stand-in: Qt's offscreen platform, which the session names.
  home.addSessionBus({"HOME=/nowhere", "WAYLAND_DISPLAY=wayland-solvane-test", "QT_QPA_PLATFORM=offscreen"});
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h", "--reason", "Render"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  const std::optional<AwakeState> before = home.mailbox().loadState();
  ASSERT_TRUE(before && before->appPID && before->session);
  const pid_t headless = static_cast<pid_t>(*before->appPID);
  ASSERT_TRUE(waitUntil([&] { return home.logLine(kNoDisplayLine).has_value(); }));

  ASSERT_NO_THROW(home.activateApp());
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<AwakeState> state = home.mailbox().loadState();
    return state && state->appPID && state->appPID != before->appPID;
  })) << "no desktop app took over";
  EXPECT_TRUE(waitUntil([&] { return kill(headless, 0) != 0; })) << "the headless app is still there";
  const std::optional<AwakeState> after = home.mailbox().loadState();
  ASSERT_TRUE(after && after->appPID);
  EXPECT_EQ(after->session, before->session);
  EXPECT_EQ(home.apps(), std::set<pid_t>{static_cast<pid_t>(*after->appPID)});
  EXPECT_TRUE(
      home.logLine("Solvane was asked to show itself on the desktop that has come up: its desktop app "
                   "starts there and takes over."));
  EXPECT_TRUE(home.logLine("Solvane took the mailbox over from the app without a desktop (process " +
                           std::to_string(headless) + ")."));
  EXPECT_TRUE(
      waitUntil([&] { return home.inhibitors() == std::vector<Inhibitor>{{"idle", "Solvane", "block"}}; }));
}

TEST(HeadlessEndToEndTest, AnActivationWithNoDesktopKnownLeavesTheHeadlessAppServing) {
  RemoteHome home(true);
  home.addSessionBus({"HOME=/nowhere", "LANG=C.UTF-8"});
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  const std::optional<AwakeState> before = home.mailbox().loadState();
  ASSERT_TRUE(before && before->appPID);
  ASSERT_TRUE(waitUntil([&] { return home.logLine(kNoDisplayLine).has_value(); }));

  ASSERT_NO_THROW(home.activateApp());
  EXPECT_TRUE(waitUntil([&] {
    return home
        .logLine(
            "Solvane was asked to show itself, but the user's service manager names no desktop to show "
            "it on; it keeps running without a desktop.")
        .has_value();
  }));
  EXPECT_EQ(home.apps(), std::set<pid_t>{static_cast<pid_t>(*before->appPID)});
  ProgramRun status = home.tool({"awake_status"});
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;
}

// A headless app that does not answer (stopped) is left alone, holding the computer awake, and the
// desktop app says why and quits; once it runs again, it serves as before.
TEST(HeadlessEndToEndTest, AHeadlessAppThatDoesNotAnswerIsLeftAloneAndTheDesktopAppSaysWhy) {
  RemoteHome home(true);
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  const std::optional<AwakeState> before = home.mailbox().loadState();
  ASSERT_TRUE(before && before->appPID);
  const pid_t headless = static_cast<pid_t>(*before->appPID);
  const std::vector<Inhibitor> held{{"idle", "Solvane", "block"}};
  EXPECT_TRUE(waitUntil([&] { return home.inhibitors() == held; }));

  ASSERT_EQ(kill(headless, SIGSTOP), 0);
  QProcessEnvironment environment = home.environment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  ProgramRun desktop = test_support::run(SOLVANE_APP_PROGRAM, {}, environment);
  kill(headless, SIGCONT);
  const std::string line = "Solvane is already running (process " + std::to_string(headless) +
                           ") and did not answer the request to hand over to this desktop app within 5 "
                           "seconds; it is left running and this copy quits.";
  EXPECT_EQ(desktop.status, 1);
  EXPECT_NE(("\n" + desktop.err).find("\n" + line + "\n"), std::string::npos) << desktop.err;
  EXPECT_TRUE(home.logLine(line));

  EXPECT_EQ(home.apps(), std::set<pid_t>{headless});
  EXPECT_EQ(home.inhibitors(), held);
  ProgramRun status = home.tool({"awake_status"});
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;
  // Awake again, it found no request left over to hand the mailbox over to nobody.
  ProgramRun again = home.tool({"keep_awake", "--duration", "1h"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(home.apps(), std::set<pid_t>{headless});
  EXPECT_EQ(home.mailbox().loadState()->appPID, before->appPID);
}

// Both cases run side by side in homes of their own, so the one real minute is waited once.
TEST(HeadlessEndToEndTest, AScheduledSleepIsAnnouncedInTheLogAndPerformedAfterItsMinuteUnlessCancelled) {
  RemoteHome performed;
  RemoteHome cancelled;
  const auto scheduled = std::chrono::steady_clock::now();
  for (RemoteHome* home : {&performed, &cancelled}) {
    ProgramRun schedule = home->tool({"schedule_power", "--action", "sleep", "--at", "61s"});
    EXPECT_EQ(schedule.status, 0) << schedule.err;
    EXPECT_TRUE(schedule.out.starts_with("Scheduled sleep at ")) << schedule.out;
  }
  const std::string warning = "The computer will sleep at ";
  for (RemoteHome* home : {&performed, &cancelled}) {
    EXPECT_TRUE(waitUntil([&] { return home->logLine(warning).has_value(); }, 15s))
        << "no warning in the log";
  }
  ProgramRun status = performed.tool({"awake_status"});
  EXPECT_NE(status.out.find(" Scheduled sleep at "), std::string::npos) << status.out;
  ProgramRun cancel = cancelled.tool({"cancel_schedule"});
  EXPECT_EQ(cancel.out, "Cancelled the scheduled sleep.\n") << cancel.err;

  const std::string dryRun = "DRY RUN: would sleep";
  ASSERT_TRUE(waitUntil([&] { return performed.logLine(dryRun).has_value(); }, 90s)) << "not performed";
  EXPECT_GE(std::chrono::steady_clock::now() - scheduled, 60s) << "performed before its minute was up";
  EXPECT_LT(*performed.logLine(warning), *performed.logLine(dryRun));
  const std::optional<AwakeState> state = performed.mailbox().loadState();
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->schedule);

  // Past the cancelled one's time, one more tick of the app's timer and some slack.
  while (std::chrono::steady_clock::now() - scheduled < 61s + 8s) std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(cancelled.logLine(dryRun)) << "a cancelled sleep was performed";
  EXPECT_EQ(cancelled.apps().size(), 1u);
  EXPECT_EQ(performed.apps().size(), 1u);
}

// Where a session bus runs, say in a login on a machine whose desktop is elsewhere, the warning goes to
// the log and out as a notification too, whose "Cancel" cancels the sleep.
TEST(HeadlessEndToEndTest, WithASessionBusTheWarningIsANotificationWhoseCancelCancelsTheSleep) {
  RemoteHome home;
  home.addSessionBus({});
  home.addNotificationService();
  ProgramRun schedule = home.tool({"schedule_power", "--action", "sleep", "--at", "50s"});
  EXPECT_EQ(schedule.status, 0) << schedule.err;
  std::vector<std::vector<sdbus::Variant>> sent;
  ASSERT_TRUE(waitUntil([&] {
    sent = home.notifications();
    return !sent.empty();
  })) << "no notification";
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0][4].get<std::string>().starts_with("Your computer will sleep in "))
      << sent[0][4].get<std::string>();
  EXPECT_EQ(sent[0][5].get<std::vector<std::string>>(),
            (std::vector<std::string>{"now", "Sleep Now", "cancel", "Cancel"}));
  EXPECT_TRUE(home.logLine("The computer will sleep at "));

  // The stand-in numbers its notifications from 1.
  home.click(1, "cancel");
  EXPECT_TRUE(waitUntil([&] {
    const std::optional<AwakeState> state = home.mailbox().loadState();
    return state && !state->schedule;
  })) << "the sleep is still scheduled";
  EXPECT_TRUE(home.logLine("The warning's notification cancelled the scheduled sleep."));
  ProgramRun status = home.tool({"awake_status"});
  EXPECT_EQ(status.out.find("Scheduled sleep"), std::string::npos) << status.out;
}

// What `make run` starts with no display, and the app forced headless where Qt would use a display
// that is not there: one line on standard error and nothing from Qt, and the app serves its mailbox.
TEST(HeadlessEndToEndTest, TheProgramSaysInOneLineWhyItRunsWithoutADesktop) {
  struct Row {
    const char* name;
    QString program;
    QStringList arguments;
    std::vector<std::pair<QString, QString>> environment;
    std::string line;
  };
  const Row rows[] = {
      {.name = "make run",
       .program = SOLVANE_SOURCE_DIR "/scripts/run",
       .arguments = {SOLVANE_BINARY_DIR},
       .environment = {},
       .line = kNoDisplayLine},
      {.name = "--headless",
       .program = SOLVANE_APP_PROGRAM,
       .arguments = {"--headless"},
       .environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4242"}},
       .line = "Solvane runs without a desktop (--headless): no tray icon or windows; it serves agents "
               "through the solvane tool."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RemoteHome home;
    QProcessEnvironment environment = home.environment();
    for (const auto& [name, value] : row.environment) environment.insert(name, value);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(row.program, row.arguments);
    // The app writes its line once it has taken the mailbox.
    EXPECT_TRUE(waitUntil([&] { return home.mailbox().appIsServing() && home.logLine(row.line); }))
        << "the app does not serve";
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.readAllStandardError().toStdString(), row.line + "\n");
    EXPECT_EQ(app.readAllStandardOutput().toStdString(), "");
  }
}

}  // namespace
}  // namespace solvane
