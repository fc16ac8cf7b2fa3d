#include "platform/power_settings.h"

#include <gtest/gtest.h>

namespace solvane::platform {
namespace {

TEST(PowerSettingsTest, StartsTheFirstProgramThatExists) {
  EXPECT_TRUE(openPowerSettings({{"/nonexistent/gnome-control-center", {"power"}}, {"/bin/true", {}}}));
  EXPECT_FALSE(openPowerSettings({{"/nonexistent/gnome-control-center", {"power"}}}));
  EXPECT_FALSE(openPowerSettings({}));
}

}  // namespace
}  // namespace solvane::platform
