/*
 * Decodes the text to UTF-16, moves both ends inward by whole code points, never splitting a
 * surrogate pair, and encodes the rest as UTF-8; a text of nothing but trimmed characters comes
 * back empty.
 */
#include "core/unicode_text.h"

#include <unicode/unistr.h>

namespace solvane {

std::string unicodeTrimmed(std::string_view text, bool (*isTrimmed)(UChar32)) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  int32_t start = 0;
  int32_t end = unicode.length();
  while (start < end && isTrimmed(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
  while (end > start) {
    const int32_t previous = unicode.moveIndex32(end, -1);
    if (!isTrimmed(unicode.char32At(previous))) break;
    end = previous;
  }
  std::string trimmed;
  unicode.tempSubStringBetween(start, end).toUTF8String(trimmed);
  return trimmed;
}

}  // namespace solvane
