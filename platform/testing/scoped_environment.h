// Test support: an environment variable set for as long as one test needs it, then put back. Tests
// point HOME, XDG_* and ORVENT_* at scratch folders with it, so they never touch the user's files.
// Header-only and without dependencies.
#ifndef SOLVANE_PLATFORM_TESTING_SCOPED_ENVIRONMENT_H_
#define SOLVANE_PLATFORM_TESTING_SCOPED_ENVIRONMENT_H_

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace solvane::test_support {

// Sets an environment variable (a null value unsets it) for the lifetime of the object, then restores
// what it was before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ScopedEnvironment(std::string name, const std::string& value)
      : ScopedEnvironment(std::move(name), value.c_str()) {}
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Changes the variable again; the destructor still restores the value from before construction.
  void set(const char* value) {
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  void set(const std::string& value) { set(value.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_SCOPED_ENVIRONMENT_H_
