/*
 * Checks that trimming strips just the bytes of the set passed to it, from the two ends and not
 * the middle, and that lowering changes A to Z alone.
 */
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace solvane::platform {
namespace {

TEST(AsciiTextTest, TrimmedDropsOnlyTheGivenBlanksAtTheEnds) {
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
  };
  // Trimming goes on until it meets a byte outside the set: "Name=x \r" loses the \r and then the
  // space before it.
  const Row rows[] = {
      {.name = "both ends", .text = " \t a b \t ", .blanks = kBlanks, .trimmed = "a b"},
      {.name = "nothing but blanks", .text = " \t\t ", .blanks = kBlanks, .trimmed = ""},
      {.name = "empty", .text = "", .blanks = kBlanks, .trimmed = ""},
      {.name = "a line break is no blank", .text = " x\n", .blanks = kBlanks, .trimmed = "x\n"},
      {.name = "a DOS line end", .text = "Name=x \r", .blanks = kLineBlanks, .trimmed = "Name=x"},
      {.name = "every white space", .text = "\v\f {} \r\n", .blanks = kWhitespace, .trimmed = "{}"},
      // U+00A0 is two bytes, neither of them a blank.
      {.name = "a no-break space stays",
       .text = "\u00A0x\u00A0",
       .blanks = kWhitespace,
       .trimmed = "\u00A0x\u00A0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trimmed(row.text, row.blanks), row.trimmed);
  }
}

TEST(AsciiTextTest, AsciiLowerLeavesEveryOtherByte) {
  EXPECT_EQ(asciiLower("Claude-CODE @Z"), "claude-code @z");
  // In UTF-8 these accented letters consist of bytes from 0x80 up, so À must not become à.
  EXPECT_EQ(asciiLower("ÀÉ Ünïcode"), "ÀÉ Ünïcode");
  EXPECT_EQ(asciiLower(""), "");
}

}  // namespace
}  // namespace solvane::platform
