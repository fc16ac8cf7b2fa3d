/*
 * Works out what the battery icon's label says and where each part of the icon goes. The text from
 * batteryIconLabel is measured outside this code, and its size comes back in through
 * layoutBatteryIcon. That function places the body after any text beside it, then derives the nub,
 * fill, inside text and bolt from the body's rectangle. Results depend on the arguments alone.
 */
#include "battery/battery_icon_layout.h"

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

using Layout = BatteryIconLayout;

constexpr double kInsideMinimumBodyWidth = 30;
constexpr double kInsideTextPadding = 10;
constexpr double kCompactBodyWidth = 24;
constexpr double kInsideBoltAllowance = 9;
constexpr double kInsideBoltScale = 0.55;
constexpr double kInsideBoltRightMargin = 3;

}  // namespace

// Runs from the top tip down the left side to the bottom tip and back up the right. Points three
// places apart mirror each other through c, which keeps the bolt centred at any scale.
std::vector<IconPoint> boltOutline(IconPoint c, double s) {
  return {{c.x + 1.5 * s, c.y + 6 * s}, {c.x - 3 * s, c.y - 0.5 * s}, {c.x, c.y - 0.5 * s},
          {c.x - 1.5 * s, c.y - 6 * s}, {c.x + 3 * s, c.y + 0.5 * s}, {c.x, c.y + 0.5 * s}};
}

std::string_view rawValue(BatteryIconStyle style) {
  switch (style) {
    case BatteryIconStyle::percentInside:
      return "inside";
    case BatteryIconStyle::percentBeside:
      return "beside";
    case BatteryIconStyle::iconOnly:
      return "icon";
  }
  // Reached only by a value outside the enum, which then reads as the inside style.
  return "inside";
}

std::optional<BatteryIconStyle> batteryIconStyleFromRaw(std::string_view raw) {
  // Searching through rawValue keeps both directions in step; a style left out of
  // allBatteryIconStyles could not be read back.
  for (BatteryIconStyle style : allBatteryIconStyles()) {
    if (rawValue(style) == raw) return style;
  }
  return std::nullopt;
}

const std::array<BatteryIconStyle, 3>& allBatteryIconStyles() {
  static constexpr std::array<BatteryIconStyle, 3> all{
      BatteryIconStyle::percentInside, BatteryIconStyle::percentBeside, BatteryIconStyle::iconOnly};
  return all;
}

BatteryIconLabel batteryIconLabel(const BatterySnapshot& snapshot, int64_t lowLevel) {
  BatteryIconLabel label;
  if (snapshot.hasBattery) {
    label.text = std::to_string(snapshot.percent) + "%";
    // The level itself counts as low: at level 20, a charge of 20% is low on battery but not when
    // plugged in.
    label.low = !snapshot.isPluggedIn && snapshot.percent <= lowLevel;
  } else {
    label.text = "AC";
    label.low = false;
  }
  label.isTemplate = !label.low;
  label.description = "Battery " + label.text + (snapshot.isCharging ? ", charging" : "");
  return label;
}

BatteryIconLayout layoutBatteryIcon(const BatterySnapshot& snapshot, BatteryIconStyle style, double textWidth,
                                    double textHeight) {
  const bool inside = style == BatteryIconStyle::percentInside;
  const bool beside = style == BatteryIconStyle::percentBeside;
  const double roundedText = std::ceil(textWidth);
  const double boltAllowance = inside && snapshot.isCharging ? kInsideBoltAllowance : 0;
  // Charging with text 17.2 wide gives 10 + 18 + 9 = 37; without the bolt the sum is 28, so the
  // minimum of 30 applies.
  const double bodyWidth =
      inside ? std::max(kInsideMinimumBodyWidth, kInsideTextPadding + roundedText + boltAllowance)
             : kCompactBodyWidth;
  const double besideWidth = beside ? roundedText + Layout::besideGap : 0;

  Layout layout{};
  layout.width = besideWidth + bodyWidth + Layout::nubWidth + 1;
  if (beside) layout.besideTextOrigin = IconPoint{0, (Layout::imageHeight - textHeight) / 2};
  layout.body = {besideWidth + Layout::bodyLeftInset, (Layout::imageHeight - Layout::bodyHeight) / 2,
                 bodyWidth, Layout::bodyHeight};
  const IconPoint centre = layout.body.centre();
  layout.nub = {layout.body.right() + Layout::nubOffset, centre.y - Layout::nubHeight / 2, Layout::nubWidth,
                Layout::nubHeight};

  if (snapshot.hasBattery) {
    const IconRect inner{layout.body.x + Layout::fillInset, layout.body.y + Layout::fillInset,
                         layout.body.width - 2 * Layout::fillInset,
                         layout.body.height - 2 * Layout::fillInset};
    // At 80% in a 30-point body the inner width is 25.5 and the fill 20.4. Only the lower end is
    // bounded here, so percent must not exceed 100 or the fill leaves the body's inside.
    const double fillWidth =
        std::max(Layout::minimumFillWidth, static_cast<double>(snapshot.percent) * inner.width / 100);
    layout.fill = IconRect{inner.x, inner.y, fillWidth, inner.height};
    layout.faintFill = inside;
    if (inside) {
      // Half the bolt's allowance shifts the text left, 4.5 points while charging, which frees the
      // right end of the body for the bolt.
      layout.insideTextOrigin =
          IconPoint{centre.x - boltAllowance / 2 - textWidth / 2, centre.y - textHeight / 2};
    }
  }

  if (snapshot.isCharging) {
    if (inside) {
      layout.bolt = boltOutline({layout.body.right() - kInsideBoltRightMargin - boltAllowance / 2, centre.y},
                                kInsideBoltScale);
    } else {
      layout.bolt = boltOutline(centre, 1);
      layout.boltHalo = true;
    }
  }
  return layout;
}

}  // namespace solvane
