/*
 * Turns the brand table into measured colour pairs and a printable verdict. The audit walks the
 * brands, then the status kinds, and yields one check per pair; a second pass over the same brands
 * collects the glaring colours. The report calls both and formats their results, so its row order
 * is the audit's loop order. A pair below the minimum is an ordinary result, not an error, and
 * only the background lists are kept between calls.
 */
#include "core/fenn_contrast.h"

#include <charconv>
#include <string_view>

namespace solvane::FennContrast {

namespace {

// The banner fills itself with the status colour at 12 % opacity.
constexpr double kBannerOpacity = 0.12;

const char* appearanceWord(bool dark) { return dark ? "dark" : "light"; }

std::string fixedTwo(double value) {
  // The buffer is not null-terminated by to_chars, so the end pointer bounds the text.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

// The shortest text that reads back as the value, always with a fraction ("3.0", "4.5").
std::string shortestDecimal(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A whole number such as 3 comes out as "3" and gains ".0"; the "n" in the set keeps "nan" and
  // "inf" as they are, and "e" does so for exponents.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

const std::vector<FennRGB>& lightBackgrounds() {
  static const std::vector<FennRGB> colours{FennRGB("#FFFFFF"), FennRGB("#F5F5F5"), FennRGB("#ECECEC")};
  return colours;
}

const std::vector<FennRGB>& darkBackgrounds() {
  static const std::vector<FennRGB> colours{FennRGB("#1E1E1E"), FennRGB("#2A2A2A"), FennRGB("#323232")};
  return colours;
}

FennRGB mix(const FennRGB& a, const FennRGB& b, double t) {
  // Works on the gamma-encoded components: white as a, black as b and t = 0.12 give 1 + (0 - 1) *
  // 0.12 = 0.88 each.
  return FennRGB(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

// The brands give 6 * 2 * (2 + 3) = 60 checks and the status kinds 4 * 2 * 3 = 24.
std::vector<Check> audit() {
  std::vector<Check> checks;
  for (const FennBrand& brand : FennBrands::all()) {
    for (bool dark : {false, true}) {
      const FennPalette& palette = brand.palette(dark);
      const std::string subject = brand.name + " " + appearanceWord(dark);
      for (const auto& [label, colour] :
           {std::pair<const char*, const FennRGB&>{"fillStart", palette.fillStart},
            std::pair<const char*, const FennRGB&>{"fillEnd", palette.fillEnd}}) {
        checks.push_back({subject, std::string("white text on ") + label + " " + colour.hex(),
                          FennRGB::white().contrast(colour), textMin});
      }
      for (const FennRGB& background : dark ? darkBackgrounds() : lightBackgrounds()) {
        checks.push_back({subject, "tint " + palette.tint.hex() + " on " + background.hex(),
                          palette.tint.contrast(background), textMin});
      }
    }
  }
  for (FennStatusKind kind : FennStatusKind::allCases()) {
    for (bool dark : {false, true}) {
      const FennRGB colour = dark ? kind.dark() : kind.light();
      const std::string subject = "status." + std::string(kind.rawValue()) + " " + appearanceWord(dark);
      for (const FennRGB& background : dark ? darkBackgrounds() : lightBackgrounds()) {
        // The background must come first: swapped, the banner would be 88 % status colour. The
        // text has the same colour as the tint, so it is measured against the mixed banner, not
        // the bare background.
        const FennRGB banner = mix(background, colour, kBannerOpacity);
        checks.push_back(
            {subject, colour.hex() + " on banner " + banner.hex(), colour.contrast(banner), textMin});
      }
    }
  }
  return checks;
}

std::vector<std::string> glaring() {
  std::vector<std::string> found;
  for (const FennBrand& brand : FennBrands::all()) {
    for (const FennPalette* palette : {&brand.light, &brand.dark}) {
      for (const FennRGB* colour : {&palette->fillStart, &palette->fillEnd, &palette->tint}) {
        // The entry does not name the appearance, so a glaring colour used in both is listed
        // twice.
        if (colour->isGlaring()) found.push_back(brand.name + " " + colour->hex());
      }
    }
  }
  return found;
}

std::string markdownReport() {
  std::string report = "| Đối tượng | Cặp màu | Tỉ lệ | Tối thiểu | Kết quả |\n|---|---|---|---|---|\n";
  const std::vector<Check> checks = audit();
  size_t passing = 0;
  for (const Check& check : checks) {
    if (check.passes()) ++passing;
    // The verdict uses the unrounded ratio: 4.496 is shown as 4.50:1 and still fails a minimum of
    // 4.5.
    report += "| " + check.subject + " | " + check.pair + " | " + fixedTwo(check.ratio) + ":1 | " +
              shortestDecimal(check.minimum) + ":1 | " + (check.passes() ? "đạt" : "TRƯỢT") + " |\n";
  }
  std::string glaringList;
  for (const std::string& entry : glaring()) {
    if (!glaringList.empty()) glaringList += ", ";
    glaringList += entry;
  }
  report += "\n**" + std::to_string(passing) + "/" + std::to_string(checks.size()) +
            " cặp đạt.** Màu chói: " + (glaringList.empty() ? std::string("không có") : glaringList) + "\n";
  return report;
}

}  // namespace solvane::FennContrast
