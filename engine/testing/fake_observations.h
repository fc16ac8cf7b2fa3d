// Test support for the stop rules and the engine: the observations of the machine (apps, processes,
// downloads, agents, battery) answered from fields a test sets, with a count of how often each was
// made, so a test can check that a rule looks only at what it needs.
#ifndef SOLVANE_ENGINE_TESTING_FAKE_OBSERVATIONS_H_
#define SOLVANE_ENGINE_TESTING_FAKE_OBSERVATIONS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/keep_awake.h"

namespace solvane::test_support {

// The defaults are a quiet machine: every app and process still running, nothing downloading, no agent
// working, no battery. observations() refers to this object, which must outlive what it is handed to.
// The answers may be read from an engine's thread while the test leaves them alone.
struct FakeObservations {
  bool appRunning = true;
  bool processAlive = true;
  std::optional<int64_t> processStartTime = 43295;
  bool downloadsBusy = false;
  bool agentsWorking = false;
  std::optional<BatteryReading> battery;

  int appCalls = 0;
  int processCalls = 0;
  int startTimeCalls = 0;
  int downloadsCalls = 0;
  int agentsCalls = 0;
  int batteryCalls = 0;

  Observations observations() {
    return {
        .isAppRunning =
            [this](const std::string&) {
              ++appCalls;
              return appRunning;
            },
        .isProcessAlive =
            [this](int32_t) {
              ++processCalls;
              return processAlive;
            },
        .processStartTime =
            [this](int32_t) {
              ++startTimeCalls;
              return processStartTime;
            },
        .downloadsBusy =
            [this] {
              ++downloadsCalls;
              return downloadsBusy;
            },
        .agentsWorking =
            [this] {
              ++agentsCalls;
              return agentsWorking;
            },
        .battery =
            [this] {
              ++batteryCalls;
              return battery;
            },
    };
  }
};

}  // namespace solvane::test_support

#endif  // SOLVANE_ENGINE_TESTING_FAKE_OBSERVATIONS_H_
