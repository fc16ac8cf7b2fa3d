// A stand-in for the Solvane app in the mailbox client's tests: an engine on the default mailbox
// (ORVENT_HOME) that it claims as the app does, ticking every 50 ms, on a quiet machine where every
// power hold (the lid's too) is only pretended and no power action is performed. With
// SOLVANE_TEST_HOST_REFUSE set, the system refuses every hold with that reason. Processes are the real
// ones, so a session that follows one ends with it, as `solvane run` needs.
// It ends on SIGTERM or after 30 seconds, so a test that loses track of it leaves nothing behind.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/awake_engine.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "platform/process_table_reader.h"
#include "platform/testing/fake_power_holds.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

}  // namespace

int main() {
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  solvane::test_support::FakeObservations quiet;
  solvane::test_support::FakePowerHolds holds;
  if (const char* refusal = std::getenv("SOLVANE_TEST_HOST_REFUSE")) {
    holds.failing = solvane::test_support::FakePowerHolds::kEveryKind;
    holds.refusal = refusal;
  }
  const solvane::Mailbox mailbox{solvane::Mailbox::defaultBase()};
  // The app's single-instance rule: a host that finds the mailbox claimed leaves it to the other.
  const std::optional<solvane::platform::FileLock> claim = mailbox.claimForApp();
  if (!claim) return 0;
  solvane::Observations observations = quiet.observations();
  observations.isProcessAlive = [](int32_t pid) { return solvane::platform::processAlive(pid); };
  solvane::AwakeEngine engine(mailbox, observations,
                              std::make_unique<solvane::test_support::RecordingPowerExecutor>(), holds);
  // As a user who turned on keeping the computer awake with the lid closed.
  engine.keepAwakeWithLidClosed(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (stopRequested == 0 && std::chrono::steady_clock::now() < end) {
    engine.tick(solvane::currentDate());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
