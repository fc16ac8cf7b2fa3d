/*
 * Cuts a UTF-8 text into pages measured in user-visible characters. The text is first mapped to
 * the byte offsets of its character boundaries; offsets and page sizes then index that list, and
 * only the final slice goes back to bytes. A footer gives the range and, unless the end is
 * reached, the caller's hint for the next offset.
 */
#include "core/text_paging.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/action_error.h"

namespace solvane::TextPaging {

namespace {

// Byte offsets of every character boundary of the UTF-8 text, 0 and the size included.
std::vector<size_t> characterBoundaries(std::string_view text) {
  std::vector<size_t> bounds{0};
  if (text.empty()) return bounds;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    // No break data: fall back to one character per byte rather than failing the answer.
    for (size_t i = 1; i <= text.size(); ++i) bounds.push_back(i);
    return bounds;
  }
  it->setText(utext.get(), status);
  // The text was set as UTF-8, so the iterator reports byte offsets. DONE follows the end of the
  // text, whose offset is already stored by then.
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
    bounds.push_back(static_cast<size_t>(b));
  }
  return bounds;
}

}  // namespace

std::string page(std::string_view text, int64_t offset, int64_t maxChars,
                 const std::function<std::string(int64_t)>& continueHint) {
  // A page of no characters would hand the agent the same offset forever.
  maxChars = std::max<int64_t>(maxChars, 1);
  const std::vector<size_t> bounds = characterBoundaries(text);
  // There is one more boundary than characters; an empty text has the single boundary 0 and so a
  // total of 0.
  const auto total = static_cast<int64_t>(bounds.size()) - 1;
  const int64_t start = offset >= 1 ? offset : 0;
  if (offset <= 0 && maxChars >= total) return std::string(text);
  if (start >= total) {
    throw ActionError("offset " + std::to_string(start) + " is past the end \u2014 the text has " +
                      std::to_string(total) + " characters.");
  }
  // Limiting the length before adding it keeps a huge maxChars from overflowing the sum.
  int64_t hi = start + std::min(total - start, maxChars);
  if (hi < total) {
    for (int64_t nl = hi - 1; nl >= start; --nl) {
      if (text.substr(bounds[nl], bounds[nl + 1] - bounds[nl]) == "\n") {
        // Only the last line feed is considered: if it lies too early, those before it lie earlier
        // still. CR LF is one two-byte character and never matches.
        if (nl - start > maxChars / 2) hi = nl + 1;
        break;
      }
    }
  }
  const int64_t end = hi;
  std::string result(text.substr(bounds[start], bounds[end] - bounds[start]));
  result += "\n\n";
  const std::string range =
      std::to_string(start) + "\u2013" + std::to_string(end) + " of " + std::to_string(total);
  if (end >= total) {
    result += "[End: characters " + range + ".]";
  } else {
    result += "[Part: characters " + range + ". To continue, " + continueHint(end) + ".]";
  }
  return result;
}

}  // namespace solvane::TextPaging
