/*
 * Finds an app by comparing folded texts as bytes, with the typed text and the listed names folded
 * the same way. Three passes over the listing go from strict to loose, so an exact match late in
 * the list wins over a mere prefix match before it. The one-argument form asks the platform for
 * the listing on each call.
 */
#include "engine/app_match.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/unicode_text.h"

namespace solvane {

namespace {

// Spaces of every kind and the tab; line breaks are kept.
bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Lower-cased and composed, so that texts equal to the eye compare equal as bytes.
std::string folded(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "I" into a dotless "ı".
  unicode.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(unicode, status);
    if (U_SUCCESS(status)) unicode = composed;
  }
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

namespace AppMatch {

std::string normalized(std::string_view text) {
  // Trimming and folding come first, so that "Firefox.APP " also ends in ".app" here and gives
  // "firefox".
  std::string key = folded(unicodeTrimmed(text, isBlank));
  if (key.ends_with(".app")) key.resize(key.size() - 4);
  return key;
}

std::optional<platform::RunningApplication> running(std::string_view text) {
  return running(text, platform::runningApplications());
}

std::optional<platform::RunningApplication> running(std::string_view text,
                                                    const std::vector<platform::RunningApplication>& apps) {
  const std::string key = normalized(text);
  for (const auto& app : apps) {
    if (app.bundleIdentifier && folded(*app.bundleIdentifier) == key) return app;
  }
  for (const auto& app : apps) {
    if (app.localizedName && folded(*app.localizedName) == key) return app;
  }
  for (const auto& app : apps) {
    if (app.regular && app.localizedName && folded(*app.localizedName).starts_with(key)) return app;
  }
  return std::nullopt;
}

}  // namespace AppMatch

}  // namespace solvane
