// Test support for the app: an awake model over a real engine in a temporary mailbox, with fake
// power holds, recording power executors, a settings file, fixed running applications, a fixed
// agent status, a clock the test moves and counters for beeps and quits.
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
#include "engine/awake_engine.h"
#include "engine/mailbox.h"
#include "platform/tests/private_bus.h"

namespace solvane::testing {

inline const Date kNow = dateFromSeconds(1750280400);  // 2025-06-18T21:00:00Z

class FakeHolds : public platform::PowerHolds {
 public:
  platform::PowerHold holdSystem(const std::string&) override { return platform::PowerHold(std::make_unique<Token>()); }
  platform::PowerHold holdDisplay(const std::string&) override { return platform::PowerHold(std::make_unique<Token>()); }

 private:
  struct Token : platform::PowerHold::Token {};
};

class RecordingExecutor : public PowerExecutor {
 public:
  RecordingExecutor(std::vector<PowerAction>& performed, bool fail) : performed_(performed), fail_(fail) {}
  void perform(PowerAction action) override {
    performed_.push_back(action);
    if (fail_) throw std::runtime_error("/usr/bin/systemctl failed (1).");
  }

 private:
  std::vector<PowerAction>& performed_;
  bool fail_;
};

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
  std::vector<platform::RunningApplication> apps;
  AgentActivity::Sample agent;
  bool otherCopy = false;
  bool loginEnabled = false;
  bool loginFails = false;
  int beeps = 0;
  int quits = 0;
  bool watchCommands = false;
  std::optional<std::string> bundleIdentifier;

  ModelHarness() : logHome_("XDG_STATE_HOME", folder_.path().string()) {}

  Mailbox mailbox() const { return Mailbox{folder_.path() / "mailbox"}; }
  std::shared_ptr<QSettings> settings() const { return settings_; }

  struct Options {
    bool vietnamese = false;
    bool welcomed = true;  // the welcome panel was shown before
  };
  std::unique_ptr<AwakeModel> make() { return make(Options()); }
  std::unique_ptr<AwakeModel> make(Options options) {
    const auto [vietnamese, welcomed] = options;
    if (welcomed) settings_->setValue("welcomed", true);
    Observations env{
        [](const std::string&) { return true; },
        [](int32_t) { return true; },
        [] { return false; },
        [] { return false; },
        [] { return std::optional<BatteryReading>(); },
    };
    // The copy that serves the mailbox holds its claim, as the app does; requesters look for it.
    if (!otherCopy && !claim_) claim_ = mailbox().claimForApp();
    auto engine = std::make_unique<AwakeEngine>(AwakeModel::mailboxForThisCopy(!otherCopy, mailbox()), env,
                                                std::make_unique<RecordingExecutor>(enginePerformed, false), holds_,
                                                EngineServices{.clock = [this] { return clock; }});
    AwakeModelSystem system;
    system.language = AppLanguage(vietnamese);
    system.clock = [this] { return clock; };
    system.settings = settings_;
    system.bundleIdentifier = bundleIdentifier;
    system.runningApplications = [this] { return apps; };
    system.otherCopyRunning = [this] { return otherCopy; };
    system.agentStatus = [this] { return agent; };
    system.powerExecutor = [this] { return std::make_unique<RecordingExecutor>(panelPerformed, panelExecutorFails); };
    system.loginItemEnabled = [this] { return loginEnabled; };
    system.setLoginItem = [this](bool on) {
      if (loginFails) throw std::runtime_error("cannot write");
      loginEnabled = on;
    };
    system.beep = [this] { ++beeps; };
    system.quit = [this] { ++quits; };
    system.watchCommands = watchCommands;
    system.welcomeDelay = std::chrono::milliseconds(0);
    return std::make_unique<AwakeModel>(std::move(engine), std::move(system));
  }

 private:
  TempFolder folder_;
  ScopedEnvironment logHome_;
  FakeHolds holds_;
  std::optional<platform::FileLock> claim_;
  std::shared_ptr<QSettings> settings_ =
      std::make_shared<QSettings>(QString::fromStdString((folder_.path() / "settings.ini").string()), QSettings::IniFormat);
};

}  // namespace solvane::testing

#endif  // SOLVANE_APP_TESTS_APP_TEST_SUPPORT_H_
