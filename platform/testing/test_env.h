// Test support: a scratch folder and environment variables that last as long as one test needs them.
// Header-only and without dependencies, so any test program can include it.
#ifndef SOLVANE_PLATFORM_TESTING_TEST_ENV_H_
#define SOLVANE_PLATFORM_TESTING_TEST_ENV_H_

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace solvane::test_support {

// A fresh folder under the temporary directory, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "solvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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

#endif  // SOLVANE_PLATFORM_TESTING_TEST_ENV_H_
