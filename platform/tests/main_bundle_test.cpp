/*
 * Pins down how paths and bundles map to each other in two layouts: an .app folder with
 * Contents/MacOS inside, and an installed folder named solvane that holds everything flat. The
 * tables use made-up paths, so the answers have to come from the path's text and not from files on
 * disk. The last test asks about the running test program itself.
 */
#include "platform/main_bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_launch.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(MainBundleTest, TheBundleIsTheAppFolderAboveTheProgramOrTheInstalledPrivateFolder) {
  struct Case {
    std::string executable;
    std::optional<fs::path> bundle;
  };
  // Both spellings of the program lead to the bundle, but the folder names are strict: ".APP" is
  // refused, and "notsolvane" shows that the name is compared whole rather than by its ending. A
  // program called solvane in /usr/bin has no bundle, since the folder decides.
  const std::vector<Case> cases{
      {.executable = "/opt/Solvane.app/Contents/MacOS/Solvane", .bundle = "/opt/Solvane.app"},
      {.executable = "/opt/Solvane.app/Contents/MacOS/solvane", .bundle = "/opt/Solvane.app"},
      {.executable = "/tmp/.mount_SolvXy/Solvane.app/Contents/MacOS/Solvane",
       .bundle = "/tmp/.mount_SolvXy/Solvane.app"},
      {.executable = "/opt/Solvane.APP/Contents/MacOS/Solvane", .bundle = std::nullopt},
      {.executable = "/usr/lib/solvane/Solvane", .bundle = "/usr/lib/solvane"},
      {.executable = "/home/an/.local/lib/solvane/solvane", .bundle = "/home/an/.local/lib/solvane"},
      {.executable = "/usr/bin/solvane", .bundle = std::nullopt},
      {.executable = "/usr/lib/notsolvane/solvane", .bundle = std::nullopt},
      {.executable = "/build/app/app_tests", .bundle = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(bundleOfExecutable(c.executable), c.bundle);
  }
}

TEST(MainBundleTest, TheLayoutNamesBothProgramsAndTheInfoDictionary) {
  EXPECT_EQ(programFolder("/build/Solvane.app"), fs::path("/build/Solvane.app/Contents/MacOS"));
  EXPECT_EQ(appProgram("/build/Solvane.app"), fs::path("/build/Solvane.app/Contents/MacOS/Solvane"));
  EXPECT_EQ(infoDictionaryFile("/build/Solvane.app"), fs::path("/build/Solvane.app/Contents/Info.json"));
  // Installed, the private folder holds everything flat.
  EXPECT_EQ(programFolder("/usr/lib/solvane"), fs::path("/usr/lib/solvane"));
  EXPECT_EQ(appProgram("/usr/lib/solvane"), fs::path("/usr/lib/solvane/Solvane"));
  EXPECT_EQ(infoDictionaryFile("/usr/lib/solvane"), fs::path("/usr/lib/solvane/Info.json"));
  struct Case {
    std::string executable;
    bool app;
  };
  // Being in the bundle is not enough here: "solvane" next to "Solvane" is not the app, so case
  // matters. Neither is the right program name enough, as the rows with Other.app, NotSolvane.app
  // and /usr/bin show.
  const std::vector<Case> cases{
      {.executable = "/home/an/My Apps/Solvane.app/Contents/MacOS/Solvane", .app = true},
      {.executable = "/opt/Solvane.app/Contents/MacOS/solvane", .app = false},
      {.executable = "/opt/Other.app/Contents/MacOS/Solvane", .app = false},
      {.executable = "/opt/NotSolvane.app/Contents/MacOS/Solvane", .app = false},
      {.executable = "/usr/lib/solvane/Solvane", .app = true},
      {.executable = "/home/an/.local/lib/solvane/Solvane", .app = true},
      {.executable = "/usr/lib/solvane/solvane", .app = false},
      {.executable = "/usr/lib/other/Solvane", .app = false},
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
  // Without a bundle the answer is the folder the program is in: for /build/app/app_tests it would
  // be /build/app.
  EXPECT_EQ(mainBundleURL(), fs::path(*self).parent_path());
}

}  // namespace
}  // namespace solvane::platform
