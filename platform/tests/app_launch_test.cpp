/*
 * Runs the launch helpers against real files in a scratch folder: desktop entries are written,
 * looked up and turned into argument lists, and a link is resolved to the file behind it. The
 * desktop entry test replaces PATH while it runs, so programs installed on the machine cannot
 * change its results.
 */
#include "platform/app_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

TEST(AppLaunchTest, DesktopEntryCommand) {
  ScratchFolder folder;
  // The blank in the folder name makes the quotes around the Exec path matter: unquoted, the path
  // would split there.
  const fs::path bin = folder.path() / "my bin";
  fs::create_directories(bin);
  const std::string program = (bin / "solvane-app").string();
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  ScopedEnvironment path("PATH", bin.string());

  struct Case {
    std::string label;
    std::string entry;  // the file's text; empty for no file
    std::optional<std::vector<std::string>> command;
  };
  const Case cases[] = {
      {"quoted path, field codes dropped",
       "[Desktop Entry]\nType=Application\nExec=\"" + program + "\" --background %U\n",
       std::vector<std::string>{program, "--background"}},
      {"program found in PATH, %% kept as %", "[Desktop Entry]\nExec=solvane-app 100%%\n",
       std::vector<std::string>{program, "100%"}},
      {"Exec of another group is not the entry's", "[Desktop Action quit]\nExec=solvane-app --quit\n",
       std::nullopt},
      {"program not installed", "[Desktop Entry]\nExec=no-such-program\n", std::nullopt},
      {"no entry", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path applications = folder.path() / "applications";
    // Emptied for each case, or the last case, which writes no file, would still find the entry of
    // the one before.
    fs::remove_all(applications);
    fs::create_directories(applications);
    if (!c.entry.empty()) std::ofstream(applications / "com.fennick.solvane.desktop") << c.entry;
    // The first folder does not exist, so the search has to pass over it and reach the second.
    EXPECT_EQ(desktopEntryCommand("com.fennick.solvane",
                                  {(folder.path() / "missing").string(), applications.string()}),
              c.command);
  }
}

TEST(AppLaunchTest, ResolvedPathFollowsLinks) {
  ScratchFolder folder;
  fs::create_directories(folder.path() / "Real.app" / "Contents" / "MacOS");
  std::ofstream(folder.path() / "Real.app" / "Contents" / "MacOS" / "solvane") << "";
  fs::create_symlink(folder.path() / "Real.app" / "Contents" / "MacOS" / "solvane", folder.path() / "link");
  // The expected path is made canonical too, since the temporary directory may itself lie behind a
  // link.
  EXPECT_EQ(resolvedPath((folder.path() / "link").string()),
            fs::canonical(folder.path() / "Real.app" / "Contents" / "MacOS" / "solvane").string());
  EXPECT_EQ(resolvedPath((folder.path() / "gone").string()), std::nullopt);
  EXPECT_EQ(ownExecutablePath(), fs::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace solvane::platform
