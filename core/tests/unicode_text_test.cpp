/*
 * Runs unicodeTrimmed() over a table of texts, each with its own test for what may be trimmed, and
 * compares what remains.
 */
#include "core/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

namespace solvane {
namespace {

bool isWhiteSpace(UChar32 c) { return u_isUWhiteSpace(c); }
// Narrower than isWhiteSpace: a no-break space fails this test, so it stops the trimming and stays
// in the result.
bool isSpace(UChar32 c) { return c == ' '; }

TEST(UnicodeTextTest, TrimmedDropsTheChosenCodePointsAtTheEnds) {
  struct Row {
    const char* name;
    std::string text;
    // Receives whole code points, not bytes, so characters of several UTF-8 bytes can be judged.
    bool (*isTrimmed)(UChar32);
    std::string trimmed;
  };
  const Row rows[] = {
      {.name = "spaces of every kind",
       .text = "\u3000\u00A0 Xcode\t\n",
       .isTrimmed = isWhiteSpace,
       .trimmed = "Xcode"},
      {.name = "inner blanks stay",
       .text = " Final Cut Pro ",
       .isTrimmed = isWhiteSpace,
       .trimmed = "Final Cut Pro"},
      {.name = "only what the test names",
       .text = " \u00A0x\u00A0 ",
       .isTrimmed = isSpace,
       .trimmed = "\u00A0x\u00A0"},
      {.name = "nothing left", .text = "\u2003 \u2003", .isTrimmed = isWhiteSpace, .trimmed = ""},
      {.name = "characters beyond the first plane",
       .text = " 😀 ",
       .isTrimmed = isWhiteSpace,
       .trimmed = "😀"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(unicodeTrimmed(row.text, row.isTrimmed), row.trimmed);
  }
}

}  // namespace
}  // namespace solvane
