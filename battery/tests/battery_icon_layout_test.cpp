/*
 * Checks the icon's style names, label and geometry against values worked out by hand. Three small
 * helpers build the snapshots: on battery, charging and without a battery. The geometry tests pass
 * made-up text sizes, so no font or drawing is involved, and they cover sizes first, then text
 * positions, then the bolt.
 */
#include "battery/battery_icon_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace solvane {
namespace {

using Style = BatteryIconStyle;
using Layout = BatteryIconLayout;

// The plug and charging flags stay false, which is what lets a low charge count as low.
BatterySnapshot onBattery(int64_t percent) { return BatterySnapshot{.hasBattery = true, .percent = percent}; }
BatterySnapshot charging(int64_t percent) {
  return BatterySnapshot{.hasBattery = true, .percent = percent, .isCharging = true, .isPluggedIn = true};
}
// Percent stays 0, so a layout that ignored hasBattery would draw the minimum fill.
BatterySnapshot desktop() { return BatterySnapshot{.isPluggedIn = true}; }

TEST(BatteryIconLayoutTest, StyleRawValues) {
  EXPECT_EQ(batteryIconStyleFromRaw("inside"), Style::percentInside);
  EXPECT_EQ(batteryIconStyleFromRaw("beside"), Style::percentBeside);
  EXPECT_EQ(batteryIconStyleFromRaw("icon"), Style::iconOnly);
  // Matching is exact: case, an empty text and a trailing space each make it fail.
  for (const char* other : {"Inside", "BESIDE", "Icon", "", "icon "}) {
    EXPECT_EQ(batteryIconStyleFromRaw(other), std::nullopt) << other;
  }
  // The round trip catches a style whose text and lookup disagree.
  for (Style style : allBatteryIconStyles()) EXPECT_EQ(batteryIconStyleFromRaw(rawValue(style)), style);
  EXPECT_EQ(allBatteryIconStyles()[0], Style::percentInside);
}

TEST(BatteryIconLayoutTest, Label) {
  struct Case {
    BatterySnapshot snapshot;
    int64_t lowLevel;
    std::string text;
    bool low;
    std::string description;
  };
  // 20 and 21 sit on either side of the low level. The two plugged-in cases at 15% show that
  // external power alone prevents low, whether or not the battery is charging, and that only
  // charging adds to the description.
  const std::vector<Case> cases{
      {onBattery(80), 20, "80%", false, "Battery 80%"},
      {onBattery(15), 20, "15%", true, "Battery 15%"},
      {onBattery(20), 20, "20%", true, "Battery 20%"},
      {onBattery(21), 20, "21%", false, "Battery 21%"},
      {charging(15), 20, "15%", false, "Battery 15%, charging"},
      {BatterySnapshot{.hasBattery = true, .percent = 15, .isPluggedIn = true}, 20, "15%", false,
       "Battery 15%"},
      {desktop(), 20, "AC", false, "Battery AC"},
  };
  for (const Case& c : cases) {
    BatteryIconLabel label = batteryIconLabel(c.snapshot, c.lowLevel);
    EXPECT_EQ(label.text, c.text);
    EXPECT_EQ(label.low, c.low) << c.text;
    EXPECT_EQ(label.isTemplate, !c.low) << c.text;
    EXPECT_EQ(label.description, c.description);
  }
}

TEST(BatteryIconLayoutTest, WidthsAndFills) {
  struct Case {
    std::string name;
    BatterySnapshot snapshot;
    Style style;
    double textWidth;
    double width;
    double bodyX;
    double bodyWidth;
    std::optional<double> fillWidth;
  };
  // A text 24.1 wide rounds up to 25 and gives a body of 35. Beside the battery, 20.3 becomes 21,
  // and with the gap of 4 and the inset of 0.75 the body starts at 25.75. At 1% the fill would be
  // 0.195, so the minimum of 1.5 applies.
  const std::vector<Case> cases{
      // Inside: max(30, 10 + ceil(W)) + 2.5 + 1; inner width = body - 4.5.
      {"inside 80%", onBattery(80), Style::percentInside, 17.2, 33.5, 0.75, 30, 25.5 * 0.8},
      {"inside wide text", onBattery(100), Style::percentInside, 24.1, 38.5, 0.75, 35, 30.5},
      {"inside charging grows by the bolt", charging(80), Style::percentInside, 17.2, 40.5, 0.75, 37,
       32.5 * 0.8},
      {"inside 0% keeps the minimum fill", onBattery(0), Style::percentInside, 10, 33.5, 0.75, 30, 1.5},
      {"beside", onBattery(50), Style::percentBeside, 20.3, 21 + 4 + 24 + 3.5, 25.75, 24, 19.5 * 0.5},
      {"icon only ignores the text", onBattery(50), Style::iconOnly, 99, 27.5, 0.75, 24, 9.75},
      {"icon only 1% uses the minimum", onBattery(1), Style::iconOnly, 20, 27.5, 0.75, 24, 1.5},
      {"desktop inside has no fill", desktop(), Style::percentInside, 14, 33.5, 0.75, 30, std::nullopt},
      {"desktop beside", desktop(), Style::percentBeside, 14, 14 + 4 + 24 + 3.5, 18.75, 24, std::nullopt},
  };
  for (const Case& c : cases) {
    Layout layout = layoutBatteryIcon(c.snapshot, c.style, c.textWidth, 12);
    EXPECT_DOUBLE_EQ(layout.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(layout.body.x, c.bodyX) << c.name;
    EXPECT_DOUBLE_EQ(layout.body.width, c.bodyWidth) << c.name;
    EXPECT_EQ(layout.body.y, 3) << c.name;
    EXPECT_EQ(layout.body.height, 12) << c.name;
    // The nub is centred on the body: the middle is at 9, and half its height of 5 below that is
    // 6.5.
    EXPECT_EQ(layout.nub, (IconRect{layout.body.right() + 0.75, 6.5, 2.5, 5})) << c.name;
    // An assertion, since the checks below read the fill; a mismatch ends the whole test, later
    // cases included.
    ASSERT_EQ(layout.fill.has_value(), c.fillWidth.has_value()) << c.name;
    if (c.fillWidth) {
      // Compared with a tolerance because the layout multiplies by the percent and divides by 100,
      // while the table multiplies by a fraction, and the two may round differently.
      EXPECT_NEAR(layout.fill->width, *c.fillWidth, 1e-9) << c.name;
      EXPECT_EQ(layout.fill->x, layout.body.x + 2.25) << c.name;
      EXPECT_EQ(layout.fill->y, 5.25) << c.name;
      EXPECT_EQ(layout.fill->height, 7.5) << c.name;
    }
    EXPECT_EQ(layout.faintFill, c.fillWidth && c.style == Style::percentInside) << c.name;
    EXPECT_EQ(layout.besideTextOrigin.has_value(), c.style == Style::percentBeside) << c.name;
    // Text inside needs a battery as well as the inside style; a desktop gets no position for its
    // "AC" in that style.
    EXPECT_EQ(layout.insideTextOrigin.has_value(), c.fillWidth && c.style == Style::percentInside) << c.name;
  }
}

TEST(BatteryIconLayoutTest, TextPositions) {
  Layout beside = layoutBatteryIcon(onBattery(50), Style::percentBeside, 20.3, 15);
  // Centred in the image's height of 18: (18 - 15) / 2 = 1.5.
  EXPECT_EQ(*beside.besideTextOrigin, (IconPoint{0, 1.5}));

  Layout still = layoutBatteryIcon(onBattery(80), Style::percentInside, 17.2, 12);
  // 8.6 is half of the exact width 17.2, not of the rounded 18, so the text stays centred in the
  // body.
  EXPECT_DOUBLE_EQ(still.insideTextOrigin->x, 0.75 + 15 - 8.6);
  EXPECT_DOUBLE_EQ(still.insideTextOrigin->y, 3);
  // Charging widens the body by 9 and moves the text 4.5 left of the body's centre.
  Layout bolted = layoutBatteryIcon(charging(80), Style::percentInside, 17.2, 12);
  EXPECT_DOUBLE_EQ(bolted.insideTextOrigin->x, bolted.body.centre().x - 4.5 - 8.6);
}

TEST(BatteryIconLayoutTest, Bolt) {
  // Without charging the outline is empty, and that is how a caller can tell there is no bolt.
  EXPECT_TRUE(layoutBatteryIcon(onBattery(50), Style::iconOnly, 0, 0).bolt.empty());

  Layout icon = layoutBatteryIcon(charging(50), Style::iconOnly, 0, 0);
  ASSERT_EQ(icon.bolt.size(), 6u);
  IconPoint c = icon.body.centre();
  // Points 0 and 3 are the tips, 12 apart at scale 1, so the bolt spans the full height of the
  // body.
  EXPECT_EQ(icon.bolt[0], (IconPoint{c.x + 1.5, c.y + 6}));
  EXPECT_EQ(icon.bolt[3], (IconPoint{c.x - 1.5, c.y - 6}));
  EXPECT_TRUE(icon.boltHalo);

  Layout inside = layoutBatteryIcon(charging(50), Style::percentInside, 17, 12);
  ASSERT_EQ(inside.bolt.size(), 6u);
  // The centre lies half the allowance of 9 inside the right margin of 3. With text 17 wide the
  // body is 36 and ends at 36.75, which puts cx at 29.25.
  double cx = inside.body.right() - 3 - 4.5;
  EXPECT_DOUBLE_EQ(inside.bolt[0].x, cx + 1.5 * 0.55);
  // The scale of 0.55 shrinks the tip's height above the middle from 6 to 3.3, giving 12.3.
  EXPECT_DOUBLE_EQ(inside.bolt[0].y, 9 + 6 * 0.55);
  // The halo belongs to the bolt drawn over the centre of the body; the inside style gives the
  // bolt its own room instead.
  EXPECT_FALSE(inside.boltHalo);
}

}  // namespace
}  // namespace solvane
