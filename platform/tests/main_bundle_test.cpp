#include "platform/main_bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_launch.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(MainBundleTest, TheBundleLiesThreeLevelsAboveTheProgram) {
  struct Case {
    std::string executable;
    std::optional<fs::path> bundle;
  };
  const std::vector<Case> cases{
      {.executable = "/opt/Solvane.app/Contents/MacOS/Solvane", .bundle = "/opt/Solvane.app"},
      {.executable = "/opt/Solvane.app/Contents/MacOS/solvane", .bundle = "/opt/Solvane.app"},
      {.executable = "/tmp/.mount_SolvXy/Solvane.app/Contents/MacOS/Solvane",
       .bundle = "/tmp/.mount_SolvXy/Solvane.app"},
      {.executable = "/opt/Solvane.APP/Contents/MacOS/Solvane", .bundle = std::nullopt},
      {.executable = "/usr/bin/solvane", .bundle = std::nullopt},
      {.executable = "/build/app/app_tests", .bundle = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(bundleOfExecutable(c.executable), c.bundle);
  }
  EXPECT_EQ(infoDictionaryFile("/opt/Solvane.app"), fs::path("/opt/Solvane.app/Contents/Info.json"));
}

TEST(MainBundleTest, TheLayoutNamesBothProgramsAndTheInfoDictionary) {
  EXPECT_EQ(programFolder("/opt/Solvane.app"), fs::path("/opt/Solvane.app/Contents/MacOS"));
  EXPECT_EQ(appProgram("/opt/Solvane.app"), fs::path("/opt/Solvane.app/Contents/MacOS/Solvane"));
  struct Case {
    std::string executable;
    bool app;
  };
  const std::vector<Case> cases{
      {.executable = "/home/an/My Apps/Solvane.app/Contents/MacOS/Solvane", .app = true},
      {.executable = "/opt/Solvane.app/Contents/MacOS/solvane", .app = false},
      {.executable = "/opt/Other.app/Contents/MacOS/Solvane", .app = false},
      {.executable = "/opt/NotSolvane.app/Contents/MacOS/Solvane", .app = false},
      {.executable = "/usr/bin/Solvane", .app = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(isBundledApp(c.executable), c.app);
  }
}

TEST(MainBundleTest, AProgramOutsideABundleIsItsOwn) {
  // The test program lives in the build folder, not in a bundle.
  std::optional<std::string> self = ownExecutablePath();
  ASSERT_TRUE(self);
  EXPECT_EQ(mainBundleURL(), fs::path(*self).parent_path());
}

}  // namespace
}  // namespace solvane::platform
