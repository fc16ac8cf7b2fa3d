// A stand-in for the Solvane app in the mailbox client's tests: an engine on the default mailbox
// (ORVENT_HOME) that it claims as the app does, ticking every 50 ms, that takes no real power holds and performs no power action.
// It ends on SIGTERM or after 30 seconds, so a test that loses track of it leaves nothing behind.
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "engine/awake_engine.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

class NoHolds : public solvane::platform::PowerHolds {
 public:
  solvane::platform::PowerHold holdSystem(const std::string&) override { return {}; }
  solvane::platform::PowerHold holdDisplay(const std::string&) override { return {}; }
};

class NoPowerActions : public solvane::PowerExecutor {
 public:
  void perform(solvane::PowerAction) override {}
};

}  // namespace

int main() {
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  solvane::Observations env{
      .isAppRunning = [](const std::string&) { return true; },
      .isProcessAlive = [](int32_t) { return true; },
      .downloadsBusy = [] { return false; },
      .agentsWorking = [] { return false; },
      .battery = [] { return std::optional<solvane::BatteryReading>(); },
  };
  NoHolds holds;
  const solvane::Mailbox mailbox{solvane::Mailbox::defaultBase()};
  // The app's single-instance rule: a host that finds the mailbox claimed leaves it to the other.
  const std::optional<solvane::platform::FileLock> claim = mailbox.claimForApp();
  if (!claim) return 0;
  solvane::AwakeEngine engine(mailbox, env, std::make_unique<NoPowerActions>(), holds);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (stopRequested == 0 && std::chrono::steady_clock::now() < end) {
    engine.tick(solvane::currentDate());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
