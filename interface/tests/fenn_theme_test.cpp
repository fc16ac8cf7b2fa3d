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

std::string hexOf(const QColor& colour) { return colour.name(QColor::HexRgb).toUpper().toStdString(); }

TEST(FennThemeTest, ResolvingBrandSchemeAndContrast) {
  struct Case {
    const FennBrand& brand;
    bool dark;
    bool systemHighContrast;
    bool forcedHighContrast;
    bool highContrast;
    std::string fillStart, fillEnd, tint;
  };
  const std::vector<Case> cases{
      {FennBrands::orvent(), false, false, false, false, "#2B7A3A", "#1C7268", "#2B7A3A"},
      {FennBrands::orvent(), true, false, false, false, "#2A6B37", "#1E625A", "#6FD08A"},
      {FennBrands::orvent(), true, true, false, true, "#2A6B37", "#1E625A", "#6FD08A"},
      {FennBrands::orvent(), false, false, true, true, "#2B7A3A", "#1C7268", "#2B7A3A"},
      {FennBrands::fennick(), false, false, false, false, "#1C7F76", "#2F62B8", "#176A63"},
      {FennBrands::fennick(), true, true, true, true, "#1A6B64", "#2C559A", "#4CC9BC"},
      {FennBrands::castelle(), true, false, false, false, "#8C5508", "#83440E", "#F0B34A"},
  };
  for (const Case& c : cases) {
    FennResolved resolved = resolveFenn(c.brand, c.dark, c.systemHighContrast, c.forcedHighContrast);
    std::string name = c.brand.id + (c.dark ? " dark" : " light") + (c.highContrast ? " hc" : "");
    EXPECT_EQ(resolved.highContrast, c.highContrast) << name;
    EXPECT_EQ(resolved.palette().tint.hex(), c.tint) << name;
    FennFill fill = resolved.fill();
    EXPECT_EQ(fill.solid, c.highContrast) << name;
    EXPECT_EQ(fill.start.hex(), c.fillStart) << name;
    EXPECT_EQ(fill.end.hex(), c.fillEnd) << name;
  }
}

TEST(FennThemeTest, StatusColoursIgnoreBrandAndContrast) {
  struct Case {
    FennStatusKind kind;
    std::string light, dark;
  };
  const std::vector<Case> cases{{FennStatusKind::info, "#0A55B0", "#7DB9FF"},
                                {FennStatusKind::warning, "#7A4F00", "#F2C14E"},
                                {FennStatusKind::error, "#A3200F", "#FF968B"},
                                {FennStatusKind::success, "#186A2C", "#5FD07A"}};
  for (const FennBrand& brand : FennBrands::all()) {
    for (bool highContrast : {false, true}) {
      for (const Case& c : cases) {
        EXPECT_EQ(FennResolved({brand, false, highContrast}).status(c.kind).hex(), c.light);
        EXPECT_EQ(FennResolved({brand, true, highContrast}).status(c.kind).hex(), c.dark);
      }
    }
  }
}

TEST(FennThemeTest, FillBrush) {
  const QRectF shape(10, 20, 100, 40);
  QBrush solid = fennFillBrush({true, FennRGB("#2B7A3A"), FennRGB("#1C7268")}, shape);
  EXPECT_EQ(solid.style(), Qt::SolidPattern);
  EXPECT_EQ(hexOf(solid.color()), "#1C7268");

  QBrush gradient = fennFillBrush({false, FennRGB("#2B7A3A"), FennRGB("#1C7268")}, shape);
  ASSERT_EQ(gradient.style(), Qt::LinearGradientPattern);
  const auto* linear = static_cast<const QLinearGradient*>(gradient.gradient());
  EXPECT_EQ(linear->start(), shape.topLeft());
  EXPECT_EQ(linear->finalStop(), shape.bottomRight());
  ASSERT_EQ(linear->stops().size(), 2);
  EXPECT_EQ(hexOf(linear->stops()[0].second), "#2B7A3A");
  EXPECT_EQ(hexOf(linear->stops()[1].second), "#1C7268");
}

TEST(FennThemeTest, AppearanceVariable) {
  using Name = FennAppearanceName;
  struct Case {
    std::optional<std::string> value;
    std::optional<Name> appearance;
    bool forcedHighContrast;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, false},
      {"dark", Name::dark, false},
      {"light", Name::light, false},
      {"dark-hc", Name::darkHighContrast, true},
      {"light-hc", Name::lightHighContrast, true},
      {"Dark", std::nullopt, false},
      {" dark", std::nullopt, false},
      {"dark ", std::nullopt, false},
      {"", std::nullopt, false},
      {"sepia-hc", std::nullopt, true},
      {"-hc", std::nullopt, true},
      {"dark-HC", std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::string name = c.value.value_or("(unset)");
    EXPECT_EQ(FennAppearance::appearanceFor(c.value), c.appearance) << name;
    EXPECT_EQ(FennAppearance::forcedHighContrastFor(c.value), c.forcedHighContrast) << name;
  }
}

TEST(FennThemeTest, PalettesMatchTheirScheme) {
  using Name = FennAppearanceName;
  for (auto [name, dark] : {std::pair{Name::light, false},
                            {Name::dark, true},
                            {Name::lightHighContrast, false},
                            {Name::darkHighContrast, true}}) {
    EXPECT_EQ(paletteIsDark(fennPalette(name)), dark);
  }
  // High contrast is the starkest pairing of text and window.
  auto contrastOf = [](Name name) {
    QPalette palette = fennPalette(name);
    return std::abs(palette.color(QPalette::WindowText).lightness() -
                    palette.color(QPalette::Window).lightness());
  };
  EXPECT_GT(contrastOf(Name::darkHighContrast), contrastOf(Name::dark));
  EXPECT_GT(contrastOf(Name::lightHighContrast), contrastOf(Name::light));
}

class FennThemeTreeTest : public ::testing::Test {
 protected:
  void TearDown() override { QApplication::setPalette(original_); }
  QPalette original_ = QApplication::palette();
};

TEST_F(FennThemeTreeTest, BrandIsCarriedDownTheTree) {
  QWidget outside;
  QWidget* stray = new QWidget(&outside);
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
  EXPECT_EQ(middle->findChildren<FennTheme*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(FennTheme::brandFor(leaf), FennBrands::quorra());

  // A widget moved into another tree takes that tree's brand.
  stray->setParent(&root);
  EXPECT_EQ(FennTheme::brandFor(stray), FennBrands::orvent());
}

TEST_F(FennThemeTreeTest, RootTintFollowsTheScheme) {
  QApplication::setPalette(fennPalette(FennAppearanceName::light));
  QWidget root;
  QWidget* child = new QWidget(&root);
  FennTheme::install(&root, FennBrands::orvent());
  EXPECT_EQ(hexOf(child->palette().color(QPalette::Highlight)), "#2B7A3A");
  EXPECT_FALSE(FennTheme::resolve(child).dark);

  QApplication::setPalette(fennPalette(FennAppearanceName::dark));
  QApplication::sendPostedEvents();
  EXPECT_TRUE(FennTheme::resolve(child).dark);
  EXPECT_EQ(hexOf(root.palette().color(QPalette::Highlight)), "#6FD08A");
  EXPECT_EQ(hexOf(child->palette().color(QPalette::Highlight)), "#6FD08A");
}

TEST_F(FennThemeTreeTest, AppearanceOverride) {
  using Name = FennAppearanceName;
  const std::optional<Name> before = FennAppearance::forced();
  const QPalette palette = QApplication::palette();
  for (const char* ignored : {"Dark", " dark", "", "sepia-hc"}) {
    test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", ignored);
    FennAppearance::applyOverride();
    EXPECT_EQ(FennAppearance::forced(), before) << ignored;
    EXPECT_EQ(QApplication::palette(), palette) << ignored;
  }

  test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", "dark");
  FennAppearance::applyOverride();
  EXPECT_EQ(FennAppearance::forced(), Name::dark);
  EXPECT_TRUE(paletteIsDark(QApplication::palette()));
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

  appearance.set(nullptr);
  FennAppearance::applyOverride();
  EXPECT_EQ(FennAppearance::forced(), Name::lightHighContrast);
}

}  // namespace
}  // namespace solvane
