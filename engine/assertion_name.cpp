/*
 * Builds the one-line ASCII name of a session's power assertions, and takes the product prefix off
 * again for display. make() gathers the session's conditions as phrases, joins them, appends the
 * follow-up action and the user's reason, and passes the whole line through asciiOnly(). That
 * transliterates to Latin, folds accents, drops what is still not printable ASCII, then tidies
 * blanks and cuts. The two ICU transliterators are built on first use and shared, while each call
 * works on its own copies.
 */
#include "engine/assertion_name.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "core/unicode_text.h"
#include "engine/clock_texts.h"
#include "engine/time_texts.h"
#include "platform/ascii_text.h"

namespace solvane {

namespace {

constexpr std::size_t kMaxLength = 120;

// In the user's clock like the app's own lines, and ASCII like the rest of the name.
std::string clockTime(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  const bool h24 = ClockTexts::hourClock() == ClockTexts::HourClock::h24;
  icu::SimpleDateFormat format(icu::UnicodeString(h24 ? "HH:mm" : "h:mm a"), icu::Locale("en_US_POSIX"),
                               status);
  // The phrase then just loses its time: "until  (2h 00m)", whose double blank asciiOnly()
  // collapses later.
  if (U_FAILURE(status)) return "";
  icu::UnicodeString text;
  // UDate counts milliseconds, hence the factor.
  format.format(static_cast<UDate>(secondsSinceEpoch(date) * 1000.0), text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

// One ICU transliterator built once; users take a copy, because a transliterator is not meant to be
// used from several threads at once.
class SharedTransliterator {
 public:
  explicit SharedTransliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    prototype_.reset(icu::Transliterator::createInstance(icu::UnicodeString(id), UTRANS_FORWARD, status));
    // Cleared on failure so that copy() gives null and asciiOnly() skips the step.
    if (U_FAILURE(status)) prototype_.reset();
  }
  // None when ICU could not build it.
  std::unique_ptr<icu::Transliterator> copy() const {
    return std::unique_ptr<icu::Transliterator>(prototype_ ? prototype_->clone() : nullptr);
  }

 private:
  std::unique_ptr<icu::Transliterator> prototype_;
};

const SharedTransliterator& toLatin() {
  static const SharedTransliterator transliterator("Any-Latin");
  return transliterator;
}

// Diacritics are the non-spacing marks left after canonical decomposition; width folding turns
// full-width forms into their ASCII counterparts.
const SharedTransliterator& folding() {
  // NFD splits "é" into e and a combining mark, which the next rule can then remove; NFC
  // recomposes what is left.
  static const SharedTransliterator transliterator(
      "NFD; [:Nonspacing Mark:] Remove; NFC; Fullwidth-Halfwidth");
  return transliterator;
}

bool isWhitespaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c); }

}  // namespace

namespace AssertionName {

std::string make(const KeepAwakeRequest& request, Date now) {
  std::vector<std::string> phrases;
  if (request.until) {
    phrases.push_back("until " + clockTime(*request.until) + " (" +
                      TimeSpec::shortDuration(timeBetween(now, *request.until)) + ")");
  }
  if (request.whileApp) phrases.push_back("while " + *request.whileApp + " runs");
  if (request.whilePID) phrases.push_back("while process " + std::to_string(*request.whilePID) + " runs");
  if (request.untilDownloadsDone) phrases.push_back("until downloads finish");
  if (request.whileAgents == true) phrases.push_back("while AI agents work");

  std::string condition;
  // Two conditions read "until 23:30 (2h 00m) or while Editor runs".
  for (const auto& phrase : phrases) condition += (condition.empty() ? "" : " or ") + phrase;
  if (condition.empty()) condition = "indefinitely";

  // The start must stay equal to kPrefix in withoutProduct(), or the prefix is no longer removed.
  std::string name = "Solvane: keep awake " + condition;
  if (request.then == PowerAction::shutdown) name += ", then shutdown";
  if (request.then == PowerAction::sleep) name += ", then sleep";
  if (request.reason) {
    // A reason of blanks alone trims to nothing and adds no dangling " - ".
    std::string reason = unicodeTrimmed(*request.reason, isWhitespaceOrNewline);
    if (!reason.empty()) name += " - " + reason;
  }
  // The cut takes the end of the line, so a long reason is shortened before the condition is.
  name = asciiOnly(name, kMaxLength);
  return name.empty() ? "Solvane keep awake" : name;
}

std::string_view withoutProduct(std::string_view name) {
  constexpr std::string_view kPrefix = "Solvane: ";
  // A name that is nothing but the prefix comes back whole rather than empty. The result points
  // into the caller's text.
  if (name.starts_with(kPrefix) && name.size() > kPrefix.size()) name.remove_prefix(kPrefix.size());
  return name;
}

std::string asciiOnly(std::string_view text, std::size_t max) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // Latin comes before folding because it can yield accented letters: "ж" becomes "ž", which
  // folding reduces to "z". The other way round the filter below would drop the letter.
  if (auto transliterator = toLatin().copy()) {
    icu::UnicodeString latin(unicode);
    transliterator->transliterate(latin);
    if (!latin.isEmpty()) unicode = latin;
  }
  if (auto transliterator = folding().copy()) transliterator->transliterate(unicode);
  // Folding keeps these two, being letters of their own rather than a d with a mark.
  unicode.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0111)), icu::UnicodeString("d"));
  unicode.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0110)), icu::UnicodeString("D"));

  std::string ascii;
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
    UChar32 c = unicode.char32At(i);
    if (c >= 32 && c <= 126) ascii += static_cast<char>(c);
  }
  std::string collapsed;
  for (char c : ascii) {
    // Runs after the filter, since a dropped symbol between two blanks leaves them side by side.
    if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
    collapsed += c;
  }
  std::string trimmed(platform::trimmed(collapsed, " "));
  if (trimmed.size() > max) {
    constexpr std::size_t kEllipsis = 3;
    // With `max` 120, a text of 130 characters keeps 117 and gains the dots, 120 in all.
    trimmed = trimmed.substr(0, max > kEllipsis ? max - kEllipsis : 0) + "...";
  }
  return trimmed;
}

}  // namespace AssertionName

}  // namespace solvane
