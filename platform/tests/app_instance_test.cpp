/*
 * Checks that the identifier is returned only when the executable's file name is Solvane, whether
 * or not it sits in an app bundle.
 */
#include "platform/app_instance.h"

#include <gtest/gtest.h>

namespace solvane::platform {
namespace {

TEST(AppInstanceTest, OnlyTheBundledAppProgramHasTheIdentifier) {
  const std::string id = "com.fennick.solvane";
  EXPECT_EQ(bundleIdentifierOf("/build/Solvane.app/Contents/MacOS/Solvane", id), id);
  EXPECT_EQ(bundleIdentifierOf("/usr/lib/solvane/Solvane", id), id);
  // Case matters: the same folder with a lower-case solvane gives no identifier.
  EXPECT_EQ(bundleIdentifierOf("/build/Solvane.app/Contents/MacOS/solvane", id), std::nullopt);
  EXPECT_EQ(bundleIdentifierOf("/usr/lib/solvane/solvane", id), std::nullopt);
  EXPECT_EQ(bundleIdentifierOf("/build/app/app_tests", id), std::nullopt);
  EXPECT_EQ(bundleIdentifierOf(std::nullopt, id), std::nullopt);
}

}  // namespace
}  // namespace solvane::platform
