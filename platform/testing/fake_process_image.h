// Test support for the process image: records what the agent command line's English switch asks of
// the process instead of doing it.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_PROCESS_IMAGE_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_PROCESS_IMAGE_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process_image.h"

namespace solvane::test_support {

class FakeProcessImage : public platform::ProcessImage {
 public:
  std::optional<std::string> path = "/opt/Solvane.app/Contents/MacOS/solvane";  // the executable
  std::vector<std::pair<std::string, std::string>> environment;                 // each setEnvironmentIfUnset
  bool english = false;  // whether useEnglishLocale was called

  std::optional<std::string> executablePath() const override { return path; }
  void setEnvironmentIfUnset(const std::string& name, const std::string& value) override {
    environment.emplace_back(name, value);
  }
  void useEnglishLocale() override { english = true; }
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_PROCESS_IMAGE_H_
