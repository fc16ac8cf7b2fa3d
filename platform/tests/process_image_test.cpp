#include "platform/process_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/user_folders.h"

namespace solvane::platform {
namespace {

TEST(ProcessImageTest, ExecutablePathIsTheRunningProgram) {
  std::optional<std::string> path = processImage().executablePath();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(*path, "/proc/self/exe"));
}

TEST(ProcessImageTest, SetEnvironmentKeepsAnExistingValue) {
  test_support::ScopedEnvironment fresh("SOLVANE_TEST_FRESH", nullptr), empty("SOLVANE_TEST_EMPTY", "");
  processImage().setEnvironmentIfUnset("SOLVANE_TEST_FRESH", "vi_VN");
  processImage().setEnvironmentIfUnset("SOLVANE_TEST_EMPTY", "vi_VN");
  EXPECT_EQ(environment("SOLVANE_TEST_FRESH"), "vi_VN");
  EXPECT_EQ(environment("SOLVANE_TEST_EMPTY"), "");
}

// The switch lasts for the whole process, so it runs in a child.
TEST(ProcessImageTest, EnglishProcessPrefersEnglishButKeepsTheEnvironment) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("LANGUAGE", "vi", 1);
    setenv("LANG", "vi_VN.UTF-8", 1);
    processImage().useEnglishLocale();
    bool english = preferredLanguages() == std::vector<std::string>{"en"};
    // With LANGUAGE=vi the C library would say "Không có tập tin hoặc thư mục như vậy" where its
    // Vietnamese messages are installed.
    bool libraryEnglish = std::string(strerror(ENOENT)) == "No such file or directory";
    bool kept = environment("LANG") == "vi_VN.UTF-8" && environment("LANGUAGE") == "vi";
    _exit(english && libraryEnglish && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace solvane::platform
