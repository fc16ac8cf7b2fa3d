/*
 * Checks how a brand, a light or dark scheme and a contrast setting turn into concrete colours,
 * and how those colours reach widgets. The plain tests feed tables of cases to functions that need
 * no widget tree. The tree tests install a brand on a root widget, then read brand, scheme and
 * palette back from its descendants. They change the palette of the whole application, so they
 * share a fixture that puts it back. The last one also drives an environment variable and follows
 * its effect from call to call.
 */
#include "interface/fenn_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

// QColor::name gives lower-case digits while the tables here are written in upper case, hence
// toUpper. HexRgb leaves out alpha, so two colours that differ only in opacity compare as equal.
std::string hexOf(const QColor& colour) { return colour.name(QColor::HexRgb).toUpper().toStdString(); }

// High contrast is on when either the system or the forced flag asks for it. It leaves the three
// colours alone and only makes the fill solid: orvent dark with system contrast has the same
// start, end and tint as plain orvent dark.
TEST(FennThemeTest, ResolvingBrandSchemeAndContrast) {
  struct Case {
    // Held by reference, so each brand must outlive the table. A temporary bound here would be
    // gone by the time the loop reads it.
    const FennBrand& brand;
    bool dark;
    bool systemHighContrast;
    bool forcedHighContrast;
    bool highContrast;
    std::string fillStart, fillEnd, tint;
  };
  const std::vector<Case> cases{
      {.brand = FennBrands::orvent(),
       .dark = false,
       .systemHighContrast = false,
       .forcedHighContrast = false,
       .highContrast = false,
       .fillStart = "#2B7A3A",
       .fillEnd = "#1C7268",
       .tint = "#2B7A3A"},
      {.brand = FennBrands::orvent(),
       .dark = true,
       .systemHighContrast = false,
       .forcedHighContrast = false,
       .highContrast = false,
       .fillStart = "#2A6B37",
       .fillEnd = "#1E625A",
       .tint = "#6FD08A"},
      {.brand = FennBrands::orvent(),
       .dark = true,
       .systemHighContrast = true,
       .forcedHighContrast = false,
       .highContrast = true,
       .fillStart = "#2A6B37",
       .fillEnd = "#1E625A",
       .tint = "#6FD08A"},
      {.brand = FennBrands::orvent(),
       .dark = false,
       .systemHighContrast = false,
       .forcedHighContrast = true,
       .highContrast = true,
       .fillStart = "#2B7A3A",
       .fillEnd = "#1C7268",
       .tint = "#2B7A3A"},
      {.brand = FennBrands::fennick(),
       .dark = false,
       .systemHighContrast = false,
       .forcedHighContrast = false,
       .highContrast = false,
       .fillStart = "#1C7F76",
       .fillEnd = "#2F62B8",
       .tint = "#176A63"},
      {.brand = FennBrands::fennick(),
       .dark = true,
       .systemHighContrast = true,
       .forcedHighContrast = true,
       .highContrast = true,
       .fillStart = "#1A6B64",
       .fillEnd = "#2C559A",
       .tint = "#4CC9BC"},
      {.brand = FennBrands::castelle(),
       .dark = true,
       .systemHighContrast = false,
       .forcedHighContrast = false,
       .highContrast = false,
       .fillStart = "#8C5508",
       .fillEnd = "#83440E",
       .tint = "#F0B34A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brand.id + (c.dark ? " dark" : " light") + (c.systemHighContrast ? " system hc" : "") +
                 (c.forcedHighContrast ? " forced hc" : ""));
    FennResolved resolved = resolveFenn(c.brand, c.dark, c.systemHighContrast, c.forcedHighContrast);
    EXPECT_EQ(resolved.highContrast, c.highContrast);
    EXPECT_EQ(resolved.palette().tint.hex(), c.tint);
    FennFill fill = resolved.fill();
    // A solid fill still carries both colours, so start and end are checked in either case. Which
    // of them gets painted is decided later, when the brush is made.
    EXPECT_EQ(fill.solid, c.highContrast);
    EXPECT_EQ(fill.start.hex(), c.fillStart);
    EXPECT_EQ(fill.end.hex(), c.fillEnd);
  }
}

// A status colour depends on its kind and on the scheme alone. Each brand therefore goes through 4
// kinds, 2 contrast settings and 2 schemes, 16 checks, against the same eight colours.
TEST(FennThemeTest, StatusColoursIgnoreBrandAndContrast) {
  struct Case {
    FennStatusKind kind;
    std::string light, dark;
  };
  const std::vector<Case> cases{{.kind = FennStatusKind::info, .light = "#0A55B0", .dark = "#7DB9FF"},
                                {.kind = FennStatusKind::warning, .light = "#7A4F00", .dark = "#F2C14E"},
                                {.kind = FennStatusKind::error, .light = "#A3200F", .dark = "#FF968B"},
                                {.kind = FennStatusKind::success, .light = "#186A2C", .dark = "#5FD07A"}};
  for (const FennBrand& brand : FennBrands::all()) {
    for (bool highContrast : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << brand.id << (highContrast ? " hc " : " ") << c.light);
        // The members are given by position: brand, dark, high contrast. Swapping the two flags
        // would still compile, so keep the order when editing.
        EXPECT_EQ(FennResolved({brand, false, highContrast}).status(c.kind).hex(), c.light);
        EXPECT_EQ(FennResolved({brand, true, highContrast}).status(c.kind).hex(), c.dark);
      }
    }
  }
}

TEST(FennThemeTest, FillBrush) {
  // The rectangle starts away from the origin on purpose of the checks below: the gradient has to
  // run from (10, 20) to (110, 60), and one built from the size alone would start at (0, 0) and
  // fail.
  const QRectF shape(10, 20, 100, 40);
  // With the solid flag set, the brush takes the end colour, not the start colour or a mix of the
  // two.
  QBrush solid = fennFillBrush({true, FennRGB("#2B7A3A"), FennRGB("#1C7268")}, shape);
  EXPECT_EQ(solid.style(), Qt::SolidPattern);
  EXPECT_EQ(hexOf(solid.color()), "#1C7268");

  QBrush gradient = fennFillBrush({false, FennRGB("#2B7A3A"), FennRGB("#1C7268")}, shape);
  // This has to stop the test on failure. The cast below is valid only for a linear gradient, and
  // a brush without a gradient returns a null pointer there.
  ASSERT_EQ(gradient.style(), Qt::LinearGradientPattern);
  const auto* linear = static_cast<const QLinearGradient*>(gradient.gradient());
  EXPECT_EQ(linear->start(), shape.topLeft());
  EXPECT_EQ(linear->finalStop(), shape.bottomRight());
  ASSERT_EQ(linear->stops().size(), 2);
  EXPECT_EQ(hexOf(linear->stops()[0].second), "#2B7A3A");
  EXPECT_EQ(hexOf(linear->stops()[1].second), "#1C7268");
}

// The two functions read the same value by different rules. The appearance needs an exact name, so
// a capital letter or a stray blank gives none. Contrast looks only at a lower-case "-hc" ending,
// so "sepia-hc" names no appearance and still forces high contrast, while "dark-HC" does neither.
TEST(FennThemeTest, AppearanceVariable) {
  using Name = FennAppearanceName;
  struct Case {
    std::optional<std::string> value;
    std::optional<Name> appearance;
    bool forcedHighContrast;
  };
  const std::vector<Case> cases{
      {.value = std::nullopt, .appearance = std::nullopt, .forcedHighContrast = false},
      {.value = "dark", .appearance = Name::dark, .forcedHighContrast = false},
      {.value = "light", .appearance = Name::light, .forcedHighContrast = false},
      {.value = "dark-hc", .appearance = Name::darkHighContrast, .forcedHighContrast = true},
      {.value = "light-hc", .appearance = Name::lightHighContrast, .forcedHighContrast = true},
      {.value = "Dark", .appearance = std::nullopt, .forcedHighContrast = false},
      {.value = " dark", .appearance = std::nullopt, .forcedHighContrast = false},
      {.value = "dark ", .appearance = std::nullopt, .forcedHighContrast = false},
      {.value = "", .appearance = std::nullopt, .forcedHighContrast = false},
      {.value = "sepia-hc", .appearance = std::nullopt, .forcedHighContrast = true},
      {.value = "-hc", .appearance = std::nullopt, .forcedHighContrast = true},
      {.value = "dark-HC", .appearance = std::nullopt, .forcedHighContrast = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    EXPECT_EQ(FennAppearance::appearanceFor(c.value), c.appearance);
    EXPECT_EQ(FennAppearance::forcedHighContrastFor(c.value), c.forcedHighContrast);
  }
}

// High contrast must not move a palette to the other side: the light variant still counts as light
// and the dark one as dark.
TEST(FennThemeTest, PalettesMatchTheirScheme) {
  using Name = FennAppearanceName;
  struct Case {
    const char* label;
    Name name;
    bool dark;
  };
  const Case cases[] = {
      {.label = "light", .name = Name::light, .dark = false},
      {.label = "dark", .name = Name::dark, .dark = true},
      {.label = "light, high contrast", .name = Name::lightHighContrast, .dark = false},
      {.label = "dark, high contrast", .name = Name::darkHighContrast, .dark = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(paletteIsDark(fennPalette(c.name)), c.dark);
  }
  // High contrast is the starkest pairing of text and window.
  auto contrastOf = [](Name name) {
    QPalette palette = fennPalette(name);
    // Lightness runs from 0 to 255, and the absolute difference serves dark text on light as well
    // as light on dark. The comparisons below are strict, so a plain palette already 255 apart
    // would leave its high contrast partner no room to pass.
    return std::abs(palette.color(QPalette::WindowText).lightness() -
                    palette.color(QPalette::Window).lightness());
  };
  EXPECT_GT(contrastOf(Name::darkHighContrast), contrastOf(Name::dark));
  EXPECT_GT(contrastOf(Name::lightHighContrast), contrastOf(Name::light));
}

// GoogleTest builds a new fixture for each test, so original_ takes the application palette before
// the test body can change it, and TearDown sets it again even after a failed assertion. Tests
// that call QApplication::setPalette belong in this fixture.
class FennThemeTreeTest : public ::testing::Test {
 protected:
  void TearDown() override { QApplication::setPalette(original_); }
  QPalette original_ = QApplication::palette();
};

// The nearest installed brand, on the widget itself or above it, is the one that counts.
TEST_F(FennThemeTreeTest, BrandIsCarriedDownTheTree) {
  QWidget outside;
  // Raw child widgets belong to their parent, which deletes them. This one moves to root further
  // down, so from then on root deletes it and outside no longer does.
  QWidget* stray = new QWidget(&outside);
  // With nothing installed above a widget, the answer is the fennick brand.
  EXPECT_EQ(FennTheme::brandFor(stray), FennBrands::fennick());

  QWidget root;
  QWidget* middle = new QWidget(&root);
  QWidget* leaf = new QWidget(middle);
  FennTheme::install(&root, FennBrands::orvent());
  EXPECT_EQ(FennTheme::brandFor(leaf), FennBrands::orvent());
  EXPECT_EQ(FennTheme::brandFor(&root), FennBrands::orvent());

  // A nested root wins for its own subtree; installing again replaces, never stacks.
  FennTheme::install(middle, FennBrands::brevon());
  FennTheme::install(middle, FennBrands::quorra());
  // The installed theme is a direct child object of its widget. Counting direct children only
  // keeps themes deeper in the tree out of the result, so 1 means that the second install took the
  // place of the first.
  EXPECT_EQ(middle->findChildren<FennTheme*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(FennTheme::brandFor(leaf), FennBrands::quorra());

  // A widget moved into another tree takes that tree's brand.
  stray->setParent(&root);
  // The same widget answered fennick earlier, so a lookup must not hold on to an older answer once
  // the parent changes.
  EXPECT_EQ(FennTheme::brandFor(stray), FennBrands::orvent());
}

TEST_F(FennThemeTreeTest, RootTintFollowsTheScheme) {
  // The scheme is set explicitly, so the start of the test does not depend on the desktop it runs
  // on.
  QApplication::setPalette(fennPalette(FennAppearanceName::light));
  QWidget root;
  QWidget* child = new QWidget(&root);
  FennTheme::install(&root, FennBrands::orvent());
  EXPECT_EQ(hexOf(child->palette().color(QPalette::Highlight)), "#2B7A3A");
  EXPECT_FALSE(FennTheme::resolve(child).dark);

  QApplication::setPalette(fennPalette(FennAppearanceName::dark));
  // Runs whatever the palette change has queued, so a refresh that is posted rather than done at
  // once is finished before the colours are read.
  QApplication::sendPostedEvents();
  EXPECT_TRUE(FennTheme::resolve(child).dark);
  EXPECT_EQ(hexOf(root.palette().color(QPalette::Highlight)), "#6FD08A");
  // The brand was installed on the root only, so the child has to receive the new tint through
  // palette inheritance.
  EXPECT_EQ(hexOf(child->palette().color(QPalette::Highlight)), "#6FD08A");
}

// Every text inside a themed window reads at least 4.5:1 on the window and on the kit's surfaces, in
// the forced palettes and in a system's dark palette whose selected-text colour was chosen for its own
// blue highlight, not for the brand's light green: selected text, secondary text, the warning note.
TEST_F(FennThemeTreeTest, TextReadsOnEveryPalette) {
  QPalette systemDark = fennPalette(FennAppearanceName::dark);
  // Both enabled groups get the same colours, so the result does not hang on whether the window
  // counts as active. The disabled group keeps the values of the dark palette.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    systemDark.setColor(group, QPalette::Window, QColor(0x31, 0x36, 0x3B));
    systemDark.setColor(group, QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC));
    systemDark.setColor(group, QPalette::Base, QColor(0x23, 0x26, 0x29));
    systemDark.setColor(group, QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
    systemDark.setColor(group, QPalette::HighlightedText, QColor(0xFC, 0xFC, 0xFC));
    // Alpha 0x60 is 96 of 255, about 38 %. The colour on screen therefore depends on what lies
    // below, and the text must be blended before its contrast is measured.
    systemDark.setColor(group, QPalette::PlaceholderText, QColor(0xFC, 0xFC, 0xFC, 0x60));
  }
  struct Case {
    const char* label;
    QPalette palette;
  };
  const Case cases[] = {
      {"light", fennPalette(FennAppearanceName::light)},
      {"dark", fennPalette(FennAppearanceName::dark)},
      {"light, high contrast", fennPalette(FennAppearanceName::lightHighContrast)},
      {"dark, high contrast", fennPalette(FennAppearanceName::darkHighContrast)},
      {"a system's dark palette", systemDark},
  };
  // Lays a translucent colour over an opaque one, channel by channel. For example, 0xFC at alpha
  // 0x60 over 0x31 gives 252 × 0.376 + 49 × 0.624, about 125. The result is opaque, so below has
  // to be opaque too.
  auto over = [](const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before the root exists, so that install already starts from this palette and no later
    // change has to be waited for.
    QApplication::setPalette(c.palette);
    QWidget root;
    QWidget* child = new QWidget(&root);
    FennTheme::install(&root, FennBrands::orvent());
    // A reference into the child's own palette, so nothing may change that palette while seen is
    // in use. Reading the child rather than the root also covers inheritance.
    const QPalette& seen = child->palette();
    const QColor window = seen.color(QPalette::Window);
    const QColor surface = over(fennFaded(seen.color(QPalette::Base), 0.6), window);
    const QColor note = fennColor(FennTheme::resolve(child).status(FennStatusKind::warning));
    for (const QColor& background : {window, surface}) {
      SCOPED_TRACE(hexOf(background));
      EXPECT_GE(
          fennRGB(over(seen.color(QPalette::PlaceholderText), background)).contrast(fennRGB(background)), 4.5)
          << "secondary text";
      EXPECT_GE(fennRGB(note).contrast(fennRGB(background)), 4.5) << "the warning note";
    }
    // Selected text sits on the highlight itself, so it is checked once per palette and not once
    // per background.
    EXPECT_GE(
        fennRGB(seen.color(QPalette::HighlightedText)).contrast(fennRGB(seen.color(QPalette::Highlight))),
        4.5)
        << "selected text on " << hexOf(seen.color(QPalette::Highlight));
  }
}

TEST_F(FennThemeTreeTest, AppearanceOverride) {
  using Name = FennAppearanceName;
  // Compared with whatever was in force before, since the appearance is shared state and need not
  // be unset when this test starts.
  const std::optional<Name> before = FennAppearance::forced();
  const QPalette palette = QApplication::palette();
  // "sepia-hc" belongs here although its ending asks for high contrast: without a known appearance
  // name, applyOverride changes neither the forced appearance nor the palette.
  for (const char* ignored : {"Dark", " dark", "", "sepia-hc"}) {
    SCOPED_TRACE(ignored);
    test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", ignored);
    FennAppearance::applyOverride();
    EXPECT_EQ(FennAppearance::forced(), before);
    EXPECT_EQ(QApplication::palette(), palette);
  }

  test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", "dark");
  FennAppearance::applyOverride();
  EXPECT_EQ(FennAppearance::forced(), Name::dark);
  EXPECT_TRUE(paletteIsDark(QApplication::palette()));
  // The answer follows the forced appearance: no under "dark", yes under "light-hc" further down.
  EXPECT_FALSE(systemHighContrast());

  // Showing a root applies the variable again.
  appearance.set("light-hc");
  QWidget root;
  FennTheme::install(&root, FennBrands::orvent());
  root.show();
  EXPECT_EQ(FennAppearance::forced(), Name::lightHighContrast);
  EXPECT_FALSE(paletteIsDark(QApplication::palette()));
  EXPECT_TRUE(systemHighContrast());
  EXPECT_TRUE(FennTheme::resolve(&root).highContrast);

  // Taking the value away does not undo anything. The last forced appearance stays, just as it
  // does for an unknown name.
  appearance.set(nullptr);
  FennAppearance::applyOverride();
  EXPECT_EQ(FennAppearance::forced(), Name::lightHighContrast);
}

}  // namespace
}  // namespace solvane
