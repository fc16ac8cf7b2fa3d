// Test support for the power actions: an executor that sleeps and shuts down nothing, only records
// what it was asked to perform, and can fail the way a refused systemctl call fails.
#ifndef SOLVANE_ENGINE_TESTING_RECORDING_POWER_EXECUTOR_H_
#define SOLVANE_ENGINE_TESTING_RECORDING_POWER_EXECUTOR_H_

#include <vector>

#include "core/action_error.h"
#include "engine/power_executor.h"

namespace solvane::test_support {

class RecordingPowerExecutor : public PowerExecutor {
 public:
  // The error a failing executor throws, as SystemPowerExecutor words a failed systemctl run.
  static constexpr const char* kFailure = "/usr/bin/systemctl failed (1).";

  // Records into a list of its own, for an engine whose actions the test does not look at.
  RecordingPowerExecutor() : performed_(own_) {}
  // Records into `performed`, which outlives the executor: engines own theirs, tests keep the list.
  // With `fails`, every action is recorded and then fails with kFailure.
  explicit RecordingPowerExecutor(std::vector<PowerAction>& performed, bool fails = false)
      : performed_(performed), fails_(fails) {}
  RecordingPowerExecutor(const RecordingPowerExecutor&) = delete;
  RecordingPowerExecutor& operator=(const RecordingPowerExecutor&) = delete;

  void perform(PowerAction action) override {
    performed_.push_back(action);
    if (fails_) throw ActionError(kFailure);
  }

 private:
  std::vector<PowerAction> own_;
  std::vector<PowerAction>& performed_;
  bool fails_ = false;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_ENGINE_TESTING_RECORDING_POWER_EXECUTOR_H_
