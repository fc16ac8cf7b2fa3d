#include "app/desktop_scheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "interface/fenn_theme.h"

namespace solvane {
namespace {

using platform::ColorScheme;
using platform::GnomeAppearance;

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

  applyDesktopLook(ColorScheme::noPreference,
                   GnomeAppearance{.colorScheme = ColorScheme::dark, .textScalingFactor = 1.5});
  QCoreApplication::processEvents();
  EXPECT_TRUE(paletteIsDark(QApplication::palette()));
  EXPECT_TRUE(paletteIsDark(label.palette()));
  EXPECT_TRUE(desktopSchemeIsDark());
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), startFont.pointSizeF() * 1.5);
  EXPECT_DOUBLE_EQ(label.font().pointSizeF(), startFont.pointSizeF() * 1.5);

  applyDesktopLook(ColorScheme::noPreference,
                   GnomeAppearance{.colorScheme = ColorScheme::light, .textScalingFactor = 1.25});
  EXPECT_FALSE(paletteIsDark(QApplication::palette()));
  EXPECT_FALSE(desktopSchemeIsDark());
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), startFont.pointSizeF() * 1.25);

  applyDesktopLook(ColorScheme::noPreference,
                   GnomeAppearance{.colorScheme = ColorScheme::noPreference, .highContrast = true});
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), startPalette.color(QPalette::Window));
  EXPECT_EQ(QApplication::font(), startFont);
  EXPECT_TRUE(systemHighContrast());
  applyDesktopLook(ColorScheme::noPreference, GnomeAppearance{.highContrast = false});
  EXPECT_FALSE(systemHighContrast());
}

}  // namespace
}  // namespace solvane
