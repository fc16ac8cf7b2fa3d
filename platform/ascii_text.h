// The small text helpers of every folder, for text whose syntax is ASCII: file formats (desktop
// entries, os-release, /proc), command-line and JSON-RPC lines, option words, file extensions and
// process names. Blanks are trimmed and letters lower-cased byte by byte, so UTF-8 beyond ASCII passes
// through untouched. What people type in their own language goes through ICU instead (TimeSpec,
// AppMatch, AssertionName). Header-only and stateless; callable from any thread.
#ifndef SOLVANE_PLATFORM_ASCII_TEXT_H_
#define SOLVANE_PLATFORM_ASCII_TEXT_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace solvane::platform {

// Spaces and tabs: what a value in a line may be padded with.
inline constexpr std::string_view kBlanks = " \t";
// Blanks and the carriage return that ends each line of a file written with DOS line ends.
inline constexpr std::string_view kLineBlanks = " \t\r";
// Every ASCII white-space character, line breaks included.
inline constexpr std::string_view kWhitespace = " \t\r\n\v\f";

// `text` without the characters of `blanks` at either end; empty when nothing else is left.
inline std::string_view trimmed(std::string_view text, std::string_view blanks = kBlanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `c` lower-cased if it is A-Z.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with A-Z lower-cased and every other byte kept.
inline std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

// Whether asciiLower(text) == lower, without the copy.
inline bool asciiLowerEquals(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return asciiLower(a) == b; });
}

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_ASCII_TEXT_H_
