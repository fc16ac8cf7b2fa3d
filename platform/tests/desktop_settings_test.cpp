#include "platform/desktop_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

const std::string kPortalTemplate = SOLVANE_SOURCE_DIR "/platform/tests/portal_settings_template.py";

TEST(DesktopSettingsTest, ReducedMotionFromThePortal) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* name;
    std::string parameters;
    std::optional<bool> reduced;
  };
  const std::vector<Case> cases{
      {.name = "standard key asks for reduced motion",
       .parameters = R"({"settings": {"org.freedesktop.appearance reduced-motion": ["u", 1]}})",
       .reduced = true},
      {.name = "standard key says no preference, GNOME's animations are off",
       .parameters = R"({"settings": {"org.freedesktop.appearance reduced-motion": ["u", 0],
                                      "org.gnome.desktop.interface enable-animations": ["b", false]}})",
       .reduced = false},
      {.name = "an unknown standard value counts as no preference",
       .parameters = R"({"settings": {"org.freedesktop.appearance reduced-motion": ["u", 7]}})",
       .reduced = false},
      {.name = "older portal: GNOME's animations off",
       .parameters = R"({"settings": {"org.gnome.desktop.interface enable-animations": ["b", false]}})",
       .reduced = true},
      {.name = "older portal: GNOME's animations on",
       .parameters = R"({"settings": {"org.gnome.desktop.interface enable-animations": ["b", true]}})",
       .reduced = false},
      {.name = "a portal answering without the second variant",
       .parameters = R"({"boxing": "single",
                         "settings": {"org.freedesktop.appearance reduced-motion": ["u", 1]}})",
       .reduced = true},
      {.name = "a value of the wrong type is not read",
       .parameters = R"({"settings": {"org.freedesktop.appearance reduced-motion": ["s", "1"]}})",
       .reduced = std::nullopt},
      {.name = "neither key", .parameters = R"({"settings": {}})", .reduced = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PrivateBus bus;
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop", c.parameters);
    EXPECT_EQ(desktopPrefersReducedMotion(bus.address()), c.reduced);
  }
}

TEST(DesktopSettingsTest, HighContrastFromThePortal) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* name;
    std::string parameters;
    std::optional<bool> high;
  };
  const std::vector<Case> cases{
      {.name = "standard key asks for higher contrast",
       .parameters = R"({"settings": {"org.freedesktop.appearance contrast": ["u", 1]}})",
       .high = true},
      {.name = "standard key says no preference, GNOME's switch is on",
       .parameters = R"({"settings": {"org.freedesktop.appearance contrast": ["u", 0],
                                      "org.gnome.desktop.a11y.interface high-contrast": ["b", true]}})",
       .high = false},
      {.name = "an unknown standard value counts as no preference",
       .parameters = R"({"settings": {"org.freedesktop.appearance contrast": ["u", 5]}})",
       .high = false},
      {.name = "older portal: GNOME's switch on",
       .parameters = R"({"settings": {"org.gnome.desktop.a11y.interface high-contrast": ["b", true]}})",
       .high = true},
      {.name = "older portal: GNOME's switch off",
       .parameters = R"({"settings": {"org.gnome.desktop.a11y.interface high-contrast": ["b", false]}})",
       .high = false},
      {.name = "a portal answering without the second variant",
       .parameters = R"({"boxing": "single", "settings": {"org.freedesktop.appearance contrast": ["u", 1]}})",
       .high = true},
      {.name = "neither key", .parameters = R"({"settings": {}})", .high = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PrivateBus bus;
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop", c.parameters);
    EXPECT_EQ(desktopPrefersHighContrast(bus.address()), c.high);
  }
}

TEST(DesktopSettingsTest, NoPortalOrNoBusSaysNothing) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  EXPECT_EQ(desktopPrefersReducedMotion(bus.address()), std::nullopt);
  EXPECT_EQ(desktopPrefersHighContrast(bus.address()), std::nullopt);
  EXPECT_EQ(desktopColorScheme(bus.address()), ColorScheme::noPreference);
  EXPECT_EQ(desktopClockShows24Hours(bus.address()), std::nullopt);

  test_support::ScratchFolder folder;
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  EXPECT_EQ(desktopPrefersReducedMotion(), std::nullopt);
  EXPECT_EQ(desktopColorScheme(), ColorScheme::noPreference);
}

TEST(DesktopSettingsTest, ColourSchemeFromThePortal) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* name;
    std::string parameters;
    ColorScheme scheme;
  };
  const std::vector<Case> cases{
      {.name = "dark",
       .parameters = R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 1]}})",
       .scheme = ColorScheme::dark},
      {.name = "light",
       .parameters = R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 2]}})",
       .scheme = ColorScheme::light},
      {.name = "no preference",
       .parameters = R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 0]}})",
       .scheme = ColorScheme::noPreference},
      {.name = "a value from a later portal",
       .parameters = R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 7]}})",
       .scheme = ColorScheme::noPreference},
      {.name = "a portal answering without the second variant",
       .parameters =
           R"({"boxing": "single", "settings": {"org.freedesktop.appearance color-scheme": ["u", 1]}})",
       .scheme = ColorScheme::dark},
      {.name = "no such key", .parameters = R"({"settings": {}})", .scheme = ColorScheme::noPreference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PrivateBus bus;
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop", c.parameters);
    EXPECT_EQ(desktopColorScheme(bus.address()), c.scheme);
  }
}

TEST(DesktopSettingsTest, ClockFormatFromThePortal) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* name;
    std::string parameters;
    std::optional<bool> shows24Hours;
  };
  const std::vector<Case> cases{
      {.name = "24 hours",
       .parameters = R"({"settings": {"org.gnome.desktop.interface clock-format": ["s", "24h"]}})",
       .shows24Hours = true},
      {.name = "12 hours",
       .parameters = R"({"settings": {"org.gnome.desktop.interface clock-format": ["s", "12h"]}})",
       .shows24Hours = false},
      {.name = "a value this version does not know",
       .parameters = R"({"settings": {"org.gnome.desktop.interface clock-format": ["s", "36h"]}})",
       .shows24Hours = std::nullopt},
      {.name = "the wrong type",
       .parameters = R"({"settings": {"org.gnome.desktop.interface clock-format": ["u", 24]}})",
       .shows24Hours = std::nullopt},
      {.name = "a portal answering without the second variant",
       .parameters =
           R"({"boxing": "single", "settings": {"org.gnome.desktop.interface clock-format": ["s", "12h"]}})",
       .shows24Hours = false},
      {.name = "no such key", .parameters = R"({"settings": {}})", .shows24Hours = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PrivateBus bus;
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop", c.parameters);
    EXPECT_EQ(desktopClockShows24Hours(bus.address()), c.shows24Hours);
  }
}

}  // namespace
}  // namespace solvane::platform
