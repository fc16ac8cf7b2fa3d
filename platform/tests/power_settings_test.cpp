#include "platform/power_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

TEST(PowerSettingsTest, StartsTheFirstProgramThatExists) {
  EXPECT_TRUE(openPowerSettings({{"/nonexistent/gnome-control-center", {"power"}}, {"/bin/true", {}}}));
  EXPECT_FALSE(openPowerSettings({{"/nonexistent/gnome-control-center", {"power"}}}));
  EXPECT_FALSE(openPowerSettings({}));
}

TEST(PowerSettingsTest, InstalledWhenOneProgramCanBeRun) {
  struct Row {
    const char* name;
    std::vector<SettingsProgram> programs;
    bool installed;
  };
  test_support::ScratchFolder folder;
  const std::string plainFile = (folder.path() / "settings").string();
  std::ofstream(plainFile) << "#!/bin/sh\n";
  std::filesystem::permissions(plainFile,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const Row rows[] = {
      {.name = "none listed", .programs = {}, .installed = false},
      {.name = "none present", .programs = {{"/nonexistent/systemsettings", {}}}, .installed = false},
      {.name = "a file that may not be run", .programs = {{plainFile, {}}}, .installed = false},
      {.name = "a folder", .programs = {{folder.path().string(), {}}}, .installed = false},
      {.name = "the second present",
       .programs = {{"/nonexistent/systemsettings", {}}, {"/bin/true", {}}},
       .installed = true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(powerSettingsInstalled(row.programs), row.installed);
  }
}

}  // namespace
}  // namespace solvane::platform
