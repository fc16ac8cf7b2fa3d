#include "platform/desktop_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/wait_until.h"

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

// Changes a setting of the portal stand-in, which answers Read with it from then on and emits
// SettingChanged.
void changeSetting(const std::string& address, const std::string& space, const std::string& key,
                   const sdbus::Variant& value) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = busProxy(*connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop");
  proxy->callMethod("Change")
      .onInterface("com.fennick.solvane.test.PortalSettings")
      .withArguments(space, key, value);
}

// What a watch reported, in order.
struct Reports {
  std::mutex mutex;
  std::vector<PortalAppearance> seen;

  std::function<void(const PortalAppearance&)> recorder() {
    return [this](const PortalAppearance& appearance) {
      std::lock_guard lock(mutex);
      seen.push_back(appearance);
    };
  }
  std::vector<PortalAppearance> waitFor(size_t count) {
    test_support::waitUntil([&] {
      std::lock_guard lock(mutex);
      return seen.size() >= count;
    });
    std::lock_guard lock(mutex);
    return seen;
  }
};

// The desktop changes its settings while the app runs: each change of the colour scheme or contrast is
// reported once, with the whole appearance; keys and namespaces the appearance is not made of, and
// changes that leave it as it was, are not. Every step ends with a reported change, so a report that
// should not have been made shows up in the order.
TEST(DesktopSettingsTest, WatchFollowsThePortalsChanges) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  constexpr const char* kAppearance = "org.freedesktop.appearance";
  constexpr const char* kGnomeAccessibility = "org.gnome.desktop.a11y.interface";
  struct Change {
    std::string space;
    std::string key;
    sdbus::Variant value;
  };
  struct Step {
    const char* name;
    std::vector<Change> changes;
    std::vector<PortalAppearance> reported;
  };
  const std::vector<Step> steps{
      {.name = "dark",
       .changes = {{kAppearance, "color-scheme", sdbus::Variant(uint32_t{1})}},
       .reported = {{.colorScheme = ColorScheme::dark}}},
      {.name = "another namespace's color-scheme and an unrelated key, then light",
       .changes = {{"org.example.appearance", "color-scheme", sdbus::Variant(uint32_t{0})},
                   {"org.gnome.desktop.interface", "clock-format", sdbus::Variant(std::string("24h"))},
                   {kAppearance, "accent-color", sdbus::Variant(uint32_t{0})},
                   {kAppearance, "color-scheme", sdbus::Variant(uint32_t{2})}},
       .reported = {{.colorScheme = ColorScheme::light}}},
      {.name = "the same scheme again, then an older portal's GNOME high-contrast switch",
       .changes = {{kAppearance, "color-scheme", sdbus::Variant(uint32_t{2})},
                   {kGnomeAccessibility, "high-contrast", sdbus::Variant(true)}},
       .reported = {{.colorScheme = ColorScheme::light, .highContrast = true}}},
      {.name = "the standard key comes first once stated",
       .changes = {{kAppearance, "contrast", sdbus::Variant(uint32_t{1})},
                   {kGnomeAccessibility, "high-contrast", sdbus::Variant(false)},
                   {kAppearance, "contrast", sdbus::Variant(uint32_t{0})}},
       .reported = {{.colorScheme = ColorScheme::light, .highContrast = false}}},
      {.name = "a value of the wrong type is no preference",
       .changes = {{kAppearance, "color-scheme", sdbus::Variant(std::string("dark"))}},
       .reported = {{.colorScheme = ColorScheme::noPreference, .highContrast = false}}},
      {.name = "dark again, then default",
       .changes = {{kAppearance, "color-scheme", sdbus::Variant(uint32_t{1})},
                   {kAppearance, "color-scheme", sdbus::Variant(uint32_t{0})}},
       .reported = {{.colorScheme = ColorScheme::dark, .highContrast = false},
                    {.colorScheme = ColorScheme::noPreference, .highContrast = false}}},
  };
  test_support::PrivateBus bus;
  test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop",
                                R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 0]}})");
  Reports reports;
  auto watch = PortalAppearanceWatch::start(reports.recorder(), bus.address());
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->initial(), PortalAppearance{});

  std::vector<PortalAppearance> expected;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const Change& change : step.changes)
      changeSetting(bus.address(), change.space, change.key, change.value);
    expected.insert(expected.end(), step.reported.begin(), step.reported.end());
    EXPECT_EQ(reports.waitFor(expected.size()), expected);
  }
}

TEST(DesktopSettingsTest, WatchStartsFromThePortalsSettings) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* name;
    std::string parameters;
    PortalAppearance initial;
  };
  const std::vector<Case> cases{
      {.name = "dark with higher contrast",
       .parameters = R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 1],
                                      "org.freedesktop.appearance contrast": ["u", 1]}})",
       .initial = {.colorScheme = ColorScheme::dark, .highContrast = true}},
      {.name = "an older portal: GNOME's switch, answering without the second variant",
       .parameters = R"({"boxing": "single",
                         "settings": {"org.freedesktop.appearance color-scheme": ["u", 2],
                                      "org.gnome.desktop.a11y.interface high-contrast": ["b", true]}})",
       .initial = {.colorScheme = ColorScheme::light, .highContrast = true}},
      {.name = "neither key", .parameters = R"({"settings": {}})", .initial = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PrivateBus bus;
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop", c.parameters);
    auto watch = PortalAppearanceWatch::start([](const PortalAppearance&) {}, bus.address());
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->initial(), c.initial);
  }
}

// Without a portal the watch still starts, with no preferences, and follows a portal that comes later
// (xdg-desktop-portal is often started after the app); without a bus there is no watch.
TEST(DesktopSettingsTest, WatchWithoutPortalOrBus) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  test_support::PrivateBus bus;
  Reports reports;
  auto watch = PortalAppearanceWatch::start(reports.recorder(), bus.address());
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->initial(), PortalAppearance{});
  {
    test_support::DBusMock portal(bus, kPortalTemplate, "org.freedesktop.portal.Desktop",
                                  R"({"settings": {}})");
    changeSetting(bus.address(), "org.freedesktop.appearance", "color-scheme", sdbus::Variant(uint32_t{1}));
    EXPECT_EQ(reports.waitFor(1), std::vector<PortalAppearance>{{.colorScheme = ColorScheme::dark}});
  }
  watch.reset();

  test_support::ScratchFolder folder;
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  EXPECT_EQ(PortalAppearanceWatch::start([](const PortalAppearance&) {}), nullptr);
}

}  // namespace
}  // namespace solvane::platform
