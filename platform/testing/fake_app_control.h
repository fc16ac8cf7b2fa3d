// Test support for the app control: an app that serves the mailbox or not, starts or not, and
// remembers what the mailbox client asked of it, so the client's tests never launch a program or
// need a bus. Not for use from two threads at once.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_APP_CONTROL_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_APP_CONTROL_H_

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/app_control.h"

namespace solvane::test_support {

class FakeAppControl : public platform::AppControl {
 public:
  bool serving = false;                                  // what isServing answers
  std::function<bool()> starting = [] { return true; };  // runs for each start; may throw
  std::function<void()> waking = [] {};                  // runs for each wake; may throw

  std::vector<std::filesystem::path> asked;  // each claim file isServing was asked about
  std::vector<platform::AppStart> starts;
  std::vector<platform::WakeSignal> wakes;

  bool isServing(const std::filesystem::path& claimFile) override {
    asked.push_back(claimFile);
    return serving;
  }
  bool start(const platform::AppStart& app) override {
    starts.push_back(app);
    return starting();
  }
  void wake(const platform::WakeSignal& signal) override {
    wakes.push_back(signal);
    waking();
  }
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_APP_CONTROL_H_
