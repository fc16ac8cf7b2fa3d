// The maker's brand colour model: six product brands (gradient fill and tint, light and dark) and four
// status colours, with the sRGB arithmetic the theming and the contrast audit need (hex texts, WCAG 2
// luminance and contrast, hue-saturation-value, the "glaring" test). Plain data; nothing is drawn here.
// All values are immutable and may be read from any thread.
#ifndef SOLVANE_CORE_FENN_BRAND_H_
#define SOLVANE_CORE_FENN_BRAND_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// One gamma-encoded sRGB colour, components nominally in 0...1.
struct FennRGB {
  double r = 0;
  double g = 0;
  double b = 0;

  struct HSB {
    double h;  // 0..<1
    double s;  // 0...1
    double v;  // 0...1
  };

  FennRGB() = default;
  FennRGB(double red, double green, double blue) : r(red), g(green), b(blue) {}
  // "#RRGGBB" (surrounding "#" ignored). Never fails: an unreadable text gives black. Only the low 24
  // bits of the number count, so "FFF" is #000FFF rather than a shorthand colour.
  explicit FennRGB(std::string_view hexText);

  static const FennRGB& white();

  // "#RRGGBB" in upper case; a component above 1 writes more than two digits.
  std::string hex() const;
  // WCAG 2 relative luminance (with the 0.03928 threshold WCAG uses).
  double luminance() const;
  // WCAG 2 contrast ratio, symmetric, at least 1.
  double contrast(const FennRGB& other) const;
  HSB hsb() const;
  // Too saturated and bright to use large: saturation above 0.85 and value above 0.9.
  bool isGlaring() const;

  friend bool operator==(const FennRGB&, const FennRGB&) = default;
};

// The three colours of one brand in one appearance.
struct FennPalette {
  FennRGB fillStart;  // first gradient stop, under white text
  FennRGB fillEnd;    // last gradient stop
  FennRGB tint;       // accent for text and controls on the window background

  FennPalette(std::string_view fillStartHex, std::string_view fillEndHex, std::string_view tintHex)
      : fillStart(fillStartHex), fillEnd(fillEndHex), tint(tintHex) {}

  friend bool operator==(const FennPalette&, const FennPalette&) = default;
};

struct FennBrand {
  std::string id;
  std::string name;
  FennPalette light;
  FennPalette dark;

  const FennPalette& palette(bool darkAppearance) const { return darkAppearance ? dark : light; }

  friend bool operator==(const FennBrand&, const FennBrand&) = default;
};

// The brand table; each brand is built once, thread-safely, on first use.
namespace FennBrands {
const FennBrand& fennick();
const FennBrand& quorra();
const FennBrand& meltiva();
const FennBrand& brevon();
const FennBrand& castelle();
const FennBrand& orvent();
// The six brands in the order above.
const std::vector<FennBrand>& all();
}  // namespace FennBrands

// The four kinds of status message, shared by every product.
class FennStatusKind {
 public:
  enum Case : uint8_t { info, warning, error, success };

  constexpr FennStatusKind(Case value) : value_(value) {}  // NOLINT: implicit like an enum case
  constexpr operator Case() const { return value_; }

  // Exactly "info", "warning", "error" or "success"; none for any other text.
  static std::optional<FennStatusKind> fromRawValue(std::string_view raw);
  static const std::array<FennStatusKind, 4>& allCases();

  std::string_view rawValue() const;
  FennRGB light() const;
  FennRGB dark() const;
  // Name of the symbol image shown beside the message.
  std::string_view symbol() const;

 private:
  Case value_;
};

}  // namespace solvane

template <>
struct std::hash<solvane::FennRGB> {
  size_t operator()(const solvane::FennRGB& c) const noexcept;
};
template <>
struct std::hash<solvane::FennPalette> {
  size_t operator()(const solvane::FennPalette& p) const noexcept;
};
template <>
struct std::hash<solvane::FennBrand> {
  size_t operator()(const solvane::FennBrand& b) const noexcept;
};

#endif  // SOLVANE_CORE_FENN_BRAND_H_
