#include "platform/app_instance.h"

#include <gtest/gtest.h>

namespace solvane::platform {
namespace {

TEST(AppInstanceTest, OnlyTheBundledAppProgramHasTheIdentifier) {
  const std::string id = "com.fennick.solvane";
  EXPECT_EQ(bundleIdentifierOf("/opt/Solvane.app/Contents/MacOS/Solvane", id), id);
  EXPECT_EQ(bundleIdentifierOf("/opt/Solvane.app/Contents/MacOS/solvane", id), std::nullopt);
  EXPECT_EQ(bundleIdentifierOf("/build/app/app_tests", id), std::nullopt);
  EXPECT_EQ(bundleIdentifierOf(std::nullopt, id), std::nullopt);
}

TEST(AppInstanceTest, FindsAnotherCopyButNeverItself) {
  const std::string id = "com.fennick.solvane";
  std::vector<RunningApplication> apps = {
      {10, "org.gnome.Nautilus", "Files", true},
      {20, id, "Solvane", false},
      {30, id, "Solvane", false},
  };
  EXPECT_EQ(otherCopy(apps, id, 20), 30);
  EXPECT_EQ(otherCopy(apps, id, 30), 20);
  EXPECT_EQ(otherCopy({apps[0], apps[1]}, id, 20), std::nullopt);
  EXPECT_EQ(otherCopy({}, id, 20), std::nullopt);
}

}  // namespace
}  // namespace solvane::platform
