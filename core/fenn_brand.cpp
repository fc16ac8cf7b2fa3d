/*
 * Reads colour texts into red, green and blue components from 0 to 1, and derives from them hex
 * text, luminance, contrast, and hue with saturation and brightness. On top of that sit two fixed
 * sets: the brands, each with a light and a dark palette, and the status kinds, whose texts and
 * colours come from one table. Brands are built on the first call that needs them and stay
 * unchanged for the rest of the run. The hash functions at the end build on each other, from
 * colour to palette to brand.
 */
#include "core/fenn_brand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace solvane {

namespace {

// The hex number of a colour text; none when the text is unreadable.
std::optional<uint32_t> readHexNumber(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A text of nothing but '#' signs ends up here too, and counts as unreadable rather than as
  // zero.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Tested after each digit, so value stays far below 64 bits however long the text is. Leading
    // zeros are harmless.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// A component as a whole number for printing. Negative and non-finite components (which no caller
// produces) print as 0 rather than wrapping; huge ones are capped so the conversion stays defined.
unsigned long long hexComponent(double c) {
  // Rounding undoes the division by 255 in the constructor: 28 / 255 * 255 may fall just under 28,
  // and truncation would then print 1B for 1C.
  const double scaled = std::round(c * 255);
  if (!std::isfinite(scaled) || scaled <= 0) return 0;
  if (scaled >= 0xFFFFFFFFp0) return 0xFFFFFFFFull;
  return static_cast<unsigned long long>(scaled);
}

// The sRGB curve from a stored component to linear light: a straight line near black, a power
// above it. Luminance must be summed from linear values.
double linearised(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The shifts of the running seed make the order of the calls count, so colours with green and blue
// swapped normally hash differently.
void combineHash(size_t& seed, size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

FennBrand makeBrand(const char* id, const char* name, FennPalette light, FennPalette dark) {
  return FennBrand{id, name, std::move(light), std::move(dark)};
}

struct StatusRow {
  std::string_view raw;
  std::string_view light;
  std::string_view dark;
  std::string_view symbol;
};

// FennStatusKind's value_ is the index into this table, so the rows must stay in the order of the
// kinds' values; a swapped row would give a kind another one's text, colours and symbol.
constexpr StatusRow kStatusRows[] = {
    {"info", "#0A55B0", "#7DB9FF", "info.circle.fill"},
    {"warning", "#7A4F00", "#F2C14E", "exclamationmark.triangle.fill"},
    {"error", "#A3200F", "#FF968B", "xmark.octagon.fill"},
    {"success", "#186A2C", "#5FD07A", "checkmark.circle.fill"},
};

}  // namespace

// Unreadable text gives black, with no error. Only the low 24 bits are used, and short forms are
// not expanded: "#FFF" is the number 0x000FFF, so red is 0, green 15 / 255 and blue 1.
FennRGB::FennRGB(std::string_view hexText) {
  const uint32_t n = readHexNumber(hexText).value_or(0);
  r = static_cast<double>((n >> 16) & 255) / 255;
  g = static_cast<double>((n >> 8) & 255) / 255;
  b = static_cast<double>(n & 255) / 255;
}

const FennRGB& FennRGB::white() {
  static const FennRGB colour("#FFFFFF");
  return colour;
}

std::string FennRGB::hex() const {
  // A component above 1 prints more than two digits (2.0 gives 1FE). With the cap in hexComponent
  // each takes at most eight, so 26 bytes are enough.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "#%02llX%02llX%02llX", hexComponent(r), hexComponent(g),
                hexComponent(b));
  return buffer;
}

double FennRGB::luminance() const {
  return 0.2126 * linearised(r) + 0.7152 * linearised(g) + 0.0722 * linearised(b);
}

// The order of the two colours does not matter. Equal colours give 1, and black with white gives
// 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above zero for black.
double FennRGB::contrast(const FennRGB& other) const {
  const double a = luminance();
  const double b = other.luminance();
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

FennRGB::HSB FennRGB::hsb() const {
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  const double d = mx - mn;
  double h = 0;
  // Greys have no spread between components; they keep hue 0 and skip the divisions by d.
  if (d > 0) {
    if (r == mx) {
      h = std::fmod((g - b) / d, 6.0);
    } else if (g == mx) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5, then -0.083, and one full
    // turn more makes it 0.917.
    if (h < 0) h += 1;
  }
  return HSB{h, mx == 0 ? 0 : d / mx, mx};
}

bool FennRGB::isGlaring() const {
  const double mx = std::max({r, g, b});
  const double d = mx - std::min({r, g, b});
  // Needs both strong saturation and high brightness: pure red qualifies, while #F2C14E is bright
  // enough but only about 0.68 saturated. The zero test comes first so that black is never divided
  // by.
  return mx != 0 && d / mx > 0.85 && mx > 0.9;
}

namespace FennBrands {

const FennBrand& fennick() {
  static const FennBrand brand =
      makeBrand("fennick", "Fennick", {"#1C7F76", "#2F62B8", "#176A63"}, {"#1A6B64", "#2C559A", "#4CC9BC"});
  return brand;
}

const FennBrand& quorra() {
  static const FennBrand brand =
      makeBrand("quorra", "Quorra", {"#2160D0", "#1B47A6", "#2160D0"}, {"#2457B3", "#1E4290", "#6E9EF0"});
  return brand;
}

const FennBrand& meltiva() {
  static const FennBrand brand =
      makeBrand("meltiva", "Meltiva", {"#7A3FC4", "#4936B0", "#7A3FC4"}, {"#6B3FA8", "#43369A", "#B08AF0"});
  return brand;
}

const FennBrand& brevon() {
  static const FennBrand brand =
      makeBrand("brevon", "Brevon", {"#C2452D", "#A83E68", "#B23F28"}, {"#A84634", "#913F60", "#F0957F"});
  return brand;
}

const FennBrand& castelle() {
  static const FennBrand brand =
      makeBrand("castelle", "Castelle", {"#A35F00", "#9A4A0A", "#95570A"}, {"#8C5508", "#83440E", "#F0B34A"});
  return brand;
}

const FennBrand& orvent() {
  static const FennBrand brand =
      makeBrand("orvent", "Orvent", {"#2B7A3A", "#1C7268", "#2B7A3A"}, {"#2A6B37", "#1E625A", "#6FD08A"});
  return brand;
}

const std::vector<FennBrand>& all() {
  // The vector holds copies, so its elements have other addresses than the references from
  // fennick() and the rest; compare brands by value or id, not by pointer.
  static const std::vector<FennBrand> brands{fennick(), quorra(), meltiva(), brevon(), castelle(), orvent()};
  return brands;
}

}  // namespace FennBrands

// The match is exact and case-sensitive, and only kinds listed in allCases can be found.
std::optional<FennStatusKind> FennStatusKind::fromRawValue(std::string_view raw) {
  for (FennStatusKind kind : allCases()) {
    if (kind.rawValue() == raw) return kind;
  }
  return std::nullopt;
}

const std::array<FennStatusKind, 4>& FennStatusKind::allCases() {
  static constexpr std::array<FennStatusKind, 4> cases{info, warning, error, success};
  return cases;
}

std::string_view FennStatusKind::rawValue() const { return kStatusRows[value_].raw; }
// The colour text is parsed again on each call.
FennRGB FennStatusKind::light() const { return FennRGB(kStatusRows[value_].light); }
FennRGB FennStatusKind::dark() const { return FennRGB(kStatusRows[value_].dark); }
std::string_view FennStatusKind::symbol() const { return kStatusRows[value_].symbol; }

}  // namespace solvane

size_t std::hash<solvane::FennRGB>::operator()(const solvane::FennRGB& c) const noexcept {
  size_t seed = std::hash<double>{}(c.r);
  solvane::combineHash(seed, std::hash<double>{}(c.g));
  solvane::combineHash(seed, std::hash<double>{}(c.b));
  return seed;
}

size_t std::hash<solvane::FennPalette>::operator()(const solvane::FennPalette& p) const noexcept {
  size_t seed = std::hash<solvane::FennRGB>{}(p.fillStart);
  solvane::combineHash(seed, std::hash<solvane::FennRGB>{}(p.fillEnd));
  solvane::combineHash(seed, std::hash<solvane::FennRGB>{}(p.tint));
  return seed;
}

// Equal brands must hash equally, so only fields that take part in their comparison may be mixed
// in here.
size_t std::hash<solvane::FennBrand>::operator()(const solvane::FennBrand& b) const noexcept {
  size_t seed = std::hash<std::string>{}(b.id);
  solvane::combineHash(seed, std::hash<std::string>{}(b.name));
  solvane::combineHash(seed, std::hash<solvane::FennPalette>{}(b.light));
  solvane::combineHash(seed, std::hash<solvane::FennPalette>{}(b.dark));
  return seed;
}
