// Test support for the app: an awake model over a mailbox server with a real engine in a scratch mailbox,
// with fake power holds, a quiet machine, recording power executors, a settings file, fixed running
// applications, a fixed agent status, a clock the test moves, counters for beeps and quits, and a tray
// host of its own.
#ifndef SOLVANE_APP_TESTS_APP_TEST_SUPPORT_H_
#define SOLVANE_APP_TESTS_APP_TEST_SUPPORT_H_

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/awake_model.h"
#include "app/mailbox_server.h"
#include "app/tray/tray_host.h"
#include "core/pallis_log.h"
#include "engine/awake_engine.h"
#include "engine/mailbox.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_info.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

inline const Date kNow = dateFromSeconds(1750280400);  // 2025-06-18T21:00:00Z

// Runs what deleteLater() and queued calls left behind.
inline void settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ModelHarness {
 public:
  Date clock = kNow;
  std::vector<PowerAction> enginePerformed;  // by the engine's own executor
  std::vector<PowerAction> panelPerformed;   // by the warning panel's "now" button
  bool panelExecutorFails = false;
  // The engine's executor instead of the recording one, made when the model is.
  std::function<std::unique_ptr<PowerExecutor>()> engineExecutor;
  // Whether a shutdown would ask apps to save (a desktop session manager answers).
  bool shutdownAsksApps = true;
  std::vector<platform::RunningApplication> apps;
  AgentActivity::Sample agent;
  bool otherCopy = false;
  bool loginEnabled = false;
  bool loginFails = false;
  int beeps = 0;
  int quits = 0;
  bool watchCommands = false;
  std::chrono::milliseconds tickInterval = std::chrono::seconds(5);
  bool desktop = true;
  std::optional<std::string> bundleIdentifier;
  bool hasLid = false;
  // What the lid and plugged-in settings read of the power source; none: no battery.
  std::optional<BatteryReading> power;
  std::vector<platform::DesktopNotification> notices;

  ModelHarness() : logHome_("XDG_STATE_HOME", folder_.path().string()) {}

  Mailbox mailbox() const { return Mailbox{folder_.path() / "mailbox"}; }
  // What the engine's stop rules see of the machine (the battery, apps, processes).
  FakeObservations& machine() { return machine_; }
  // The app's log, in the harness's own state folder.
  std::string log() const { return readFile(PallisLog::fileURL(VelkInfo::appID)); }
  test_support::FakePowerHolds& holds() { return holds_; }
  std::shared_ptr<QSettings> settings() const { return settings_; }
  // Where the views made for the model show themselves.
  TrayHost host;

  struct Options {
    bool vietnamese = false;
    bool welcomed = true;  // the welcome panel was shown before
  };
  std::unique_ptr<AwakeModel> make() { return make(Options()); }
  std::unique_ptr<AwakeModel> make(Options options) {
    const auto [vietnamese, welcomed] = options;
    if (welcomed) settings_->setValue("welcomed", true);
    // The copy that serves the mailbox holds its claim, as the app does; requesters look for it.
    if (!otherCopy && !claim_) claim_ = mailbox().claimForApp();
    auto engine = std::make_unique<AwakeEngine>(
        MailboxServer::mailboxForThisCopy(!otherCopy, mailbox()), machine_.observations(),
        engineExecutor ? engineExecutor() : std::make_unique<RecordingPowerExecutor>(enginePerformed), holds_,
        EngineServices{.clock = [this] { return clock; }});
    auto server = std::make_unique<MailboxServer>(
        MailboxServer::Claim{.otherCopyRunning = otherCopy}, std::move(engine),
        MailboxServerSystem{
            .clock = [this] { return clock; },
            .quit = [this] { ++quits; },
            .watchCommands = watchCommands,
            .tickInterval = tickInterval,
            .hasLid = hasLid,
            .powerSource = [this] { return power; },
            .powerSettings = [settings = AwakeSettings(settings_)] { return settings.powerRules(); },
            .notify = desktop ? std::function<void(const platform::DesktopNotification&)>(
                                    [this](const platform::DesktopNotification& notice) {
                                      notices.push_back(notice);
                                    })
                              : nullptr,
            .vietnamese = vietnamese,
            .warningsToLog = !desktop});
    AwakeModelSystem system;
    system.language = AppLanguage(vietnamese);
    system.clock = [this] { return clock; };
    system.settings = settings_;
    system.bundleIdentifier = bundleIdentifier;
    system.runningApplications = [this] { return apps; };
    system.agentStatus = [this] { return agent; };
    system.powerExecutor = [this] {
      return std::make_unique<RecordingPowerExecutor>(panelPerformed, panelExecutorFails);
    };
    system.shutdownAsksApps = [this] { return shutdownAsksApps; };
    system.loginItemEnabled = [this] { return loginEnabled; };
    system.setLoginItem = [this](bool on) {
      if (loginFails) throw std::runtime_error("cannot write");
      loginEnabled = on;
    };
    system.beep = [this] { ++beeps; };
    system.welcomeDelay = std::chrono::milliseconds(0);
    system.desktop = desktop;
    system.hasLid = hasLid;
    auto model = std::make_unique<AwakeModel>(*server, std::move(system));
    // A model made for a test takes its server with it.
    server.release()->setParent(model.get());
    model->server().start();
    return model;
  }

 private:
  ScratchFolder folder_;
  ScopedEnvironment logHome_;
  FakeObservations machine_;
  FakePowerHolds holds_;
  std::optional<platform::FileLock> claim_;
  std::shared_ptr<QSettings> settings_ = std::make_shared<QSettings>(
      QString::fromStdString((folder_.path() / "settings.ini").string()), QSettings::IniFormat);
};

}  // namespace solvane::test_support

#endif  // SOLVANE_APP_TESTS_APP_TEST_SUPPORT_H_
