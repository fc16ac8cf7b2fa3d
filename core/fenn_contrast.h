// The contrast audit of the brand table: white text on every gradient stop, every tint on the standard
// window backgrounds and every status colour on its tinted banner, in both appearances, against the
// WCAG 2 text minimum; plus the list of glaring brand colours and a Vietnamese Markdown report for the
// design review. Part of the shared kit; the product does not call it at run time.
#ifndef SOLVANE_CORE_FENN_CONTRAST_H_
#define SOLVANE_CORE_FENN_CONTRAST_H_

#include <string>
#include <vector>

#include "core/fenn_brand.h"

namespace solvane::FennContrast {

inline constexpr double textMin = 4.5;
// Large text and interface parts; no check of the audit uses it.
inline constexpr double uiMin = 3.0;

// #FFFFFF, #F5F5F5, #ECECEC and #1E1E1E, #2A2A2A, #323232; built once on first use.
const std::vector<FennRGB>& lightBackgrounds();
const std::vector<FennRGB>& darkBackgrounds();

struct Check {
  std::string subject;  // brand or status kind, with the appearance
  std::string pair;     // the two colours, described
  double ratio;
  double minimum;

  bool passes() const { return ratio >= minimum; }
};

// 84 checks: per brand and appearance the two fills and three backgrounds, then per status kind and
// appearance the three banners.
std::vector<Check> audit();
// "<brand name> <hex>" for every glaring brand colour.
std::vector<std::string> glaring();
// a + (b - a) * t per component, unclamped: b laid over a at opacity t.
FennRGB mix(const FennRGB& a, const FennRGB& b, double t);
std::string markdownReport();

}  // namespace solvane::FennContrast

#endif  // SOLVANE_CORE_FENN_CONTRAST_H_
