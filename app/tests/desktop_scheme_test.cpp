#include "app/desktop_scheme.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <functional>

#include "interface/fenn_theme.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

using platform::ColorScheme;
using platform::GnomeAppearance;
using platform::PortalAppearance;

TEST(DesktopSchemeTest, GnomesStatedSchemeComesFirst) {
  struct Case {
    const char* name;
    ColorScheme portal;
    std::optional<ColorScheme> gnome;
    ColorScheme scheme;
  };
  const Case cases[] = {
      {"no portal, GNOME dark", ColorScheme::noPreference, ColorScheme::dark, ColorScheme::dark},
      {"no portal, GNOME light", ColorScheme::noPreference, ColorScheme::light, ColorScheme::light},
      {"portal dark, GNOME switched to light since", ColorScheme::dark, ColorScheme::light,
       ColorScheme::light},
      {"GNOME's default: the portal's", ColorScheme::dark, ColorScheme::noPreference, ColorScheme::dark},
      {"no GNOME schemas: the portal's", ColorScheme::light, std::nullopt, ColorScheme::light},
      {"neither", ColorScheme::noPreference, std::nullopt, ColorScheme::noPreference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktopScheme(c.portal, GnomeAppearance{.colorScheme = c.gnome}), c.scheme);
  }
}

TEST(DesktopSchemeTest, TextScalingScalesPointAndPixelFonts) {
  QFont points;
  points.setPointSizeF(10);
  EXPECT_DOUBLE_EQ(scaledFont(points, 1.5).pointSizeF(), 15);
  EXPECT_DOUBLE_EQ(scaledFont(points, std::nullopt).pointSizeF(), 10);
  QFont pixels;
  pixels.setPixelSize(12);
  EXPECT_EQ(scaledFont(pixels, 2.0).pixelSize(), 24);
  EXPECT_EQ(scaledFont(pixels, 1.0).pixelSize(), 12);
}

// Applied in turn as GNOME's settings change: each from the palette and font the app started with, so
// neither drifts, and back to them when GNOME states nothing again.
TEST(DesktopSchemeTest, ChangesApplyToTheRunningAppAndUndo) {
  const QPalette startPalette = QApplication::palette();
  const QFont startFont = QApplication::font();
  QLabel label(QStringLiteral("Solvane"));
  label.show();

  applyDesktopLook({}, GnomeAppearance{.colorScheme = ColorScheme::dark, .textScalingFactor = 1.5});
  QCoreApplication::processEvents();
  EXPECT_TRUE(paletteIsDark(QApplication::palette()));
  EXPECT_TRUE(paletteIsDark(label.palette()));
  EXPECT_TRUE(desktopSchemeIsDark());
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), startFont.pointSizeF() * 1.5);
  EXPECT_DOUBLE_EQ(label.font().pointSizeF(), startFont.pointSizeF() * 1.5);

  applyDesktopLook({}, GnomeAppearance{.colorScheme = ColorScheme::light, .textScalingFactor = 1.25});
  EXPECT_FALSE(paletteIsDark(QApplication::palette()));
  EXPECT_FALSE(desktopSchemeIsDark());
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), startFont.pointSizeF() * 1.25);

  applyDesktopLook({}, GnomeAppearance{.colorScheme = ColorScheme::noPreference, .highContrast = true});
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), startPalette.color(QPalette::Window));
  EXPECT_EQ(QApplication::font(), startFont);
  EXPECT_TRUE(systemHighContrast());
  applyDesktopLook({}, GnomeAppearance{.highContrast = false});
  EXPECT_FALSE(systemHighContrast());
}

// High contrast where GNOME's switch or the portal asks for it: GNOME's schemas may be installed on a
// desktop that asks through the portal alone. Neither stating it leaves it as it was.
TEST(DesktopSchemeTest, HighContrastWhereGnomeOrThePortalAsks) {
  struct Case {
    const char* name;
    std::optional<bool> portal;
    std::optional<bool> gnome;
    bool high;
  };
  const Case cases[] = {
      {"only the portal asks", true, std::nullopt, true},
      {"the portal asks, GNOME's installed switch is off", true, false, true},
      {"neither states it: as before", std::nullopt, std::nullopt, true},
      {"GNOME's switch is off, no portal", std::nullopt, false, false},
      {"GNOME's switch is on, the portal does not ask", false, true, true},
      {"the portal no longer asks", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    applyDesktopLook(PortalAppearance{.highContrast = c.portal}, GnomeAppearance{.highContrast = c.gnome});
    EXPECT_EQ(systemHighContrast(), c.high);
  }
}

// The settings portal's scheme changes while the app runs, where GNOME's own settings state none: the
// app's palette follows it on the GUI thread.
TEST(DesktopSchemeTest, FollowsThePortalsSchemeLive) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  // GNOME's stated scheme would come first; the in-memory backend states none.
  test_support::ScopedEnvironment backend("GSETTINGS_BACKEND", "memory");
  if (platform::gnomeAppearance().colorScheme.value_or(ColorScheme::noPreference) !=
      ColorScheme::noPreference)
    GTEST_SKIP() << "GNOME's settings state a scheme here";
  test_support::PrivateBus bus;
  test_support::DBusMock portal(bus, SOLVANE_SOURCE_DIR "/platform/tests/portal_settings_template.py",
                                "org.freedesktop.portal.Desktop",
                                R"({"settings": {"org.freedesktop.appearance color-scheme": ["u", 0]}})");
  const QColor startWindow = QApplication::palette().color(QPalette::Window);
  QLabel label(QStringLiteral("Solvane"));
  label.show();
  std::unique_ptr<QObject> follower = startFollowingDesktopLook(bus.address());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), startWindow);

  struct Step {
    const char* name;
    uint32_t scheme;
    std::function<bool()> shown;
  };
  const Step steps[] = {
      {"dark", 1, [] { return desktopSchemeIsDark() && paletteIsDark(QApplication::palette()); }},
      {"light", 2,
       [] {
         return !desktopSchemeIsDark() && QApplication::palette().color(QPalette::Window) ==
                                              fennPalette(FennAppearanceName::light).color(QPalette::Window);
       }},
      {"dark again", 1, [] { return paletteIsDark(QApplication::palette()); }},
      {"default: the palette the app started with", 0,
       [&] { return QApplication::palette().color(QPalette::Window) == startWindow; }},
  };
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy =
      platform::busProxy(*connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    proxy->callMethod("Change")
        .onInterface("com.fennick.solvane.test.PortalSettings")
        .withArguments(std::string("org.freedesktop.appearance"), std::string("color-scheme"),
                       sdbus::Variant(step.scheme));
    EXPECT_TRUE(test_support::waitUntil([&] {
      QCoreApplication::processEvents();
      return step.shown();
    }));
    EXPECT_EQ(paletteIsDark(label.palette()), paletteIsDark(QApplication::palette()));
  }
  follower.reset();
  applyDesktopLook({}, {});
}

}  // namespace
}  // namespace solvane
