// The layout of the menu-bar battery icon: a rounded battery outline with its terminal nub, a fill
// proportional to the charge, the percentage inside or beside the battery (or not at all) and a
// lightning bolt while charging. Plain arithmetic over a measured text size; the app's BatteryIcon
// draws what this computes, and the battery settings store the style by its raw text.
// Coordinates are in points with the origin at the lower-left corner of an 18-point-high image.
#ifndef SOLVANE_BATTERY_BATTERY_ICON_LAYOUT_H_
#define SOLVANE_BATTERY_BATTERY_ICON_LAYOUT_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battery/battery_snapshot.h"

namespace solvane {

enum class BatteryIconStyle {
  percentInside,  // "inside": percentage inside the battery over a faint fill
  percentBeside,  // "beside": percentage left of the battery, solid fill
  iconOnly,       // "icon": battery only, solid fill
};

std::string_view rawValue(BatteryIconStyle style);
// Exactly "inside", "beside" or "icon"; none for any other text.
std::optional<BatteryIconStyle> batteryIconStyleFromRaw(std::string_view raw);
const std::array<BatteryIconStyle, 3>& allBatteryIconStyles();

struct IconPoint {
  double x;
  double y;
  friend bool operator==(const IconPoint&, const IconPoint&) = default;
};

struct IconRect {
  double x;
  double y;
  double width;
  double height;
  double right() const { return x + width; }
  double top() const { return y + height; }
  IconPoint centre() const { return {x + width / 2, y + height / 2}; }
  friend bool operator==(const IconRect&, const IconRect&) = default;
};

// What the icon says, before any measuring: the text, whether it is drawn red, whether it follows
// the tray's look (a template), and what a screen reader hears.
struct BatteryIconLabel {
  std::string text;  // "80%", or "AC" without a battery
  bool low;          // on battery at or below the low level
  bool isTemplate;   // every icon that is not low
  std::string description;
};

BatteryIconLabel batteryIconLabel(const BatterySnapshot& snapshot, int64_t lowLevel);

// The charging bolt's closed outline around centre c at scale s (12 s high), y pointing up.
std::vector<IconPoint> boltOutline(IconPoint c, double s);

struct BatteryIconLayout {
  static constexpr double imageHeight = 18;
  static constexpr double bodyHeight = 12;
  static constexpr double bodyCornerRadius = 3;
  static constexpr double outlineWidth = 1.5;
  static constexpr double bodyLeftInset = 0.75;
  static constexpr double besideGap = 4;
  static constexpr double nubWidth = 2.5;
  static constexpr double nubHeight = 5;
  static constexpr double nubCornerRadius = 1;
  static constexpr double nubOffset = 0.75;
  static constexpr double fillInset = 2.25;
  static constexpr double fillCornerRadius = 1.5;
  static constexpr double minimumFillWidth = 1.5;
  static constexpr double faintAlpha = 0.25;
  static constexpr double haloWidth = 2.5;

  double width;  // the nub reaches past it and is clipped
  std::optional<IconPoint> besideTextOrigin;
  IconRect body;
  IconRect nub;
  std::optional<IconRect> fill;  // none without a battery
  bool faintFill;                // inside style: the fill at faintAlpha under the text
  std::optional<IconPoint> insideTextOrigin;
  std::vector<IconPoint> bolt;  // closed outline; empty unless charging
  bool boltHalo;                // cut a gap around the bolt before filling it
};

// textWidth and textHeight are the measured size of the label's text in the style's font.
BatteryIconLayout layoutBatteryIcon(const BatterySnapshot& snapshot, BatteryIconStyle style, double textWidth,
                                    double textHeight);

}  // namespace solvane

#endif  // SOLVANE_BATTERY_BATTERY_ICON_LAYOUT_H_
