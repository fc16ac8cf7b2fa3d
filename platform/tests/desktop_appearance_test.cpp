/*
 * Reads the desktop's colour scheme from a mocked settings portal on a private bus. Each row
 * writes its number into the mock, and desktopColorScheme() must map 1 to dark, 2 to light and the
 * rest to no preference. A bus without a portal and a missing bus must give no preference too, so
 * callers need no error handling for either.
 */
#include "platform/desktop_appearance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tests/private_bus.h"

namespace solvane::platform {
namespace {

// A portal whose Read answers the appearance setting as the real one does: a variant in a variant.
void writePortalTemplate(const std::filesystem::path& file) {
  // Writes a python-dbusmock template. The %d is filled from parameters['scheme'] when the mock
  // loads it, so one file serves all rows. The v return type wraps a value that already has
  // variant_level=1, which makes the nested variant; other keys get an empty string.
  std::ofstream(file)
      << "import dbus\n"
         "BUS_NAME = 'org.freedesktop.portal.Desktop'\n"
         "MAIN_OBJ = '/org/freedesktop/portal/desktop'\n"
         "MAIN_IFACE = 'org.freedesktop.portal.Settings'\n"
         "SYSTEM_BUS = False\n"
         "def load(mock, parameters):\n"
         "    mock.AddMethod(MAIN_IFACE, 'Read', 'ss', 'v',\n"
         "        'ret = dbus.UInt32(%d, variant_level=1) if args[0] == \"org.freedesktop.appearance\" "
         "and args[1] == \"color-scheme\" else dbus.String(\"\", variant_level=1)'\n"
         "        % parameters['scheme'])\n";
}

TEST(DesktopAppearanceTest, ReadsThePortalsColourScheme) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Row {
    const char* name;
    int scheme;
    ColorScheme expected;
  };
  const Row rows[] = {
      {.name = "dark", .scheme = 1, .expected = ColorScheme::dark},
      {.name = "light", .scheme = 2, .expected = ColorScheme::light},
      {.name = "no preference", .scheme = 0, .expected = ColorScheme::noPreference},
      {.name = "a value from a later portal", .scheme = 7, .expected = ColorScheme::noPreference},
  };
  testing::TempFolder folder;
  const auto templateFile = folder.path() / "portal_settings.py";
  writePortalTemplate(templateFile);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new bus for each row lets its mock take the portal name without meeting the one from the
    // row before.
    testing::PrivateBus bus;
    testing::DBusMock portal(bus, templateFile.string(), "org.freedesktop.portal.Desktop",
                             "{\"scheme\": " + std::to_string(row.scheme) + "}");
    EXPECT_EQ(desktopColorScheme(bus.address()), row.expected);
  }
}

TEST(DesktopAppearanceTest, NoPortalOrNoBusMeansNoPreference) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  testing::PrivateBus bus;
  // Here the bus answers but nobody owns the portal's name; below, the bus itself is missing.
  EXPECT_EQ(desktopColorScheme(bus.address()), ColorScheme::noPreference);
  testing::TempFolder folder;
  // Through the environment, as the app finds its bus.
  testing::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                     "unix:path=" + (folder.path() / "none").string());
  EXPECT_EQ(desktopColorScheme(), ColorScheme::noPreference);
}

}  // namespace
}  // namespace solvane::platform
