#include "core/fenn_brand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace solvane {
namespace {

TEST(FennRGBTest, ReadsHexTexts) {
  struct Case {
    const char* text;
    const char* hex;
  } cases[] = {
      {.text = "#1C7F76", .hex = "#1C7F76"},
      {.text = "1C7F76", .hex = "#1C7F76"},
      {.text = "##1C7F76#", .hex = "#1C7F76"},
      {.text = "#1c7f76", .hex = "#1C7F76"},
      {.text = "+1C7F76", .hex = "#1C7F76"},
      {.text = "#FFF", .hex = "#000FFF"},      // a number, not a shorthand colour
      {.text = "AB1C7F76", .hex = "#1C7F76"},  // only the low 24 bits count
      {.text = "00000000001C7F76", .hex = "#1C7F76"},
      {.text = "", .hex = "#000000"},
      {.text = "#", .hex = "#000000"},
      {.text = "xyz", .hex = "#000000"},
      {.text = "-1", .hex = "#000000"},
      {.text = "1C 7F 76", .hex = "#000000"},
      {.text = "#1C#7F76", .hex = "#000000"},  // a "#" inside is not stripped
      {.text = "+", .hex = "#000000"},
      {.text = "1FFFFFFFF", .hex = "#000000"},  // above FFFFFFFF
      {.text = "0x1C7F76", .hex = "#000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FennRGB(c.text).hex(), c.hex);
  }
  EXPECT_EQ(FennRGB("#FFF"), FennRGB(0, 15.0 / 255, 1));
}

TEST(FennRGBTest, WritesHexWithoutClampingAndSurvivesNonsense) {
  EXPECT_EQ(FennRGB(0.5, 0.5, 0.5).hex(), "#808080");  // 127.5 rounds away from zero
  EXPECT_EQ(FennRGB(2, 0, 0).hex(), "#1FE0000");
  EXPECT_EQ(FennRGB(-1, NAN, INFINITY).hex().substr(0, 5), "#0000");
}

TEST(FennRGBTest, EveryTableColourRoundTrips) {
  for (const FennBrand& brand : FennBrands::all()) {
    for (const FennPalette* p : {&brand.light, &brand.dark}) {
      for (const FennRGB* colour : {&p->fillStart, &p->fillEnd, &p->tint}) {
        SCOPED_TRACE(brand.id + " " + colour->hex());
        EXPECT_EQ(FennRGB(colour->hex()), *colour);
        EXPECT_FALSE(colour->isGlaring());
      }
    }
  }
  for (FennStatusKind kind : FennStatusKind::allCases()) {
    SCOPED_TRACE(kind.rawValue());
    EXPECT_EQ(FennRGB(kind.light().hex()), kind.light());
    EXPECT_EQ(FennRGB(kind.dark().hex()), kind.dark());
  }
  EXPECT_EQ(FennBrands::fennick().light.fillStart.hex(), "#1C7F76");
  EXPECT_EQ(FennStatusKind(FennStatusKind::warning).dark().hex(), "#F2C14E");
}

TEST(FennRGBTest, ContrastFollowsWcag) {
  const FennRGB black("#000000");
  EXPECT_DOUBLE_EQ(FennRGB::white().contrast(FennRGB::white()), 1);
  EXPECT_DOUBLE_EQ(FennRGB::white().contrast(black), 21);
  const FennRGB a("#2B7A3A"), b("#ECECEC");
  EXPECT_DOUBLE_EQ(a.contrast(b), b.contrast(a));
  // 0.03928 / 12.92 sits on the linear branch; the sRGB 0.04045 threshold would put 10/255 there too
  // but 11/255 (0.0431) must take the power branch.
  EXPECT_DOUBLE_EQ(FennRGB(0.035, 0.035, 0.035).luminance(), 0.035 / 12.92);
  EXPECT_DOUBLE_EQ(FennRGB(0.04, 0.04, 0.04).luminance(), std::pow((0.04 + 0.055) / 1.055, 2.4));
}

TEST(FennRGBTest, HueSaturationValue) {
  struct Case {
    const char* text;
    double h, s, v;
  } cases[] = {
      {.text = "#FF0000", .h = 0, .s = 1, .v = 1},
      {.text = "#00FF00", .h = 1.0 / 3, .s = 1, .v = 1},
      {.text = "#0000FF", .h = 2.0 / 3, .s = 1, .v = 1},
      {.text = "#FF00FF", .h = 5.0 / 6, .s = 1, .v = 1},  // red wins the tie, the negative hue wraps
      {.text = "#FFFF00", .h = 1.0 / 6, .s = 1, .v = 1},  // red wins the tie with green
      {.text = "#000000", .h = 0, .s = 0, .v = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto hsb = FennRGB(c.text).hsb();
    EXPECT_NEAR(hsb.h, c.h, 1e-12);
    EXPECT_NEAR(hsb.s, c.s, 1e-12);
    EXPECT_NEAR(hsb.v, c.v, 1e-12);
  }
  const auto grey = FennRGB(0.5, 0.5, 0.5).hsb();
  EXPECT_EQ(grey.h, 0);
  EXPECT_EQ(grey.s, 0);
  EXPECT_EQ(grey.v, 0.5);
}

TEST(FennRGBTest, Glaring) {
  struct Case {
    const char* text;
    bool glaring;
  } cases[] = {
      {.text = "#FF0000", .glaring = true},  {.text = "#F0957F", .glaring = false},
      {.text = "#E60000", .glaring = true},  {.text = "#E50000", .glaring = false},
      {.text = "#000000", .glaring = false}, {.text = "#FFFFFF", .glaring = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FennRGB(c.text).isGlaring(), c.glaring);
  }
}

TEST(FennBrandsTest, OrderPaletteAndHashing) {
  std::vector<std::string> ids;
  for (const FennBrand& brand : FennBrands::all()) ids.push_back(brand.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"fennick", "quorra", "meltiva", "brevon", "castelle", "orvent"}));
  EXPECT_EQ(FennBrands::orvent().palette(true).tint.hex(), "#6FD08A");
  EXPECT_EQ(FennBrands::orvent().palette(false).tint.hex(), "#2B7A3A");
  std::unordered_set<FennBrand> set(FennBrands::all().begin(), FennBrands::all().end());
  EXPECT_EQ(set.size(), 6u);
  EXPECT_EQ(set.count(FennBrands::brevon()), 1u);
}

TEST(FennStatusKindTest, RawValuesAndSymbols) {
  EXPECT_EQ(FennStatusKind::fromRawValue("warning"), FennStatusKind(FennStatusKind::warning));
  for (const char* text : {"Info", "warn", "", "info "}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FennStatusKind::fromRawValue(text).has_value());
  }
  std::vector<std::string> raws;
  for (FennStatusKind kind : FennStatusKind::allCases()) {
    SCOPED_TRACE(kind.rawValue());
    raws.emplace_back(kind.rawValue());
    EXPECT_EQ(FennStatusKind::fromRawValue(kind.rawValue()), kind);
  }
  EXPECT_EQ(raws, (std::vector<std::string>{"info", "warning", "error", "success"}));
  EXPECT_EQ(FennStatusKind(FennStatusKind::error).symbol(), "xmark.octagon.fill");
  EXPECT_EQ(FennStatusKind(FennStatusKind::success).light().hex(), "#186A2C");
}

}  // namespace
}  // namespace solvane
