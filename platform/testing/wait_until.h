// Test support: waiting for something another process or thread does, by polling a condition within
// a bound instead of sleeping a fixed time. Header-only and without dependencies.
#ifndef SOLVANE_PLATFORM_TESTING_WAIT_UNTIL_H_
#define SOLVANE_PLATFORM_TESTING_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

namespace solvane::test_support {

// Polls `condition` until it holds or `limit` has passed, and returns its last value. The default
// limit is generous, for a machine loaded with other tests; a passing test never waits that long.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_WAIT_UNTIL_H_
