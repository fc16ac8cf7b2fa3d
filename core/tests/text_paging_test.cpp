/*
 * Pins down the exact output of TextPaging::page(): the slice of text, the footer with its range,
 * and whether the continuation hint is asked and for which offset. Most texts are plain ASCII,
 * where one byte is one character, so the expected slices can be taken with substr(). Separate
 * tests cover characters of several bytes, offsets past the end and page sizes below one.
 */
#include "core/text_paging.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/action_error.h"

namespace solvane {
namespace {

// Counts the hint's calls and records the offsets it was asked for.
struct HintSpy {
  std::vector<int64_t> asked;
  // The returned function keeps a pointer to this spy, so the spy has to outlive the call to
  // page() that uses it.
  std::function<std::string(int64_t)> hint() {
    return [this](int64_t next) {
      asked.push_back(next);
      return "call page with offset " + std::to_string(next);
    };
  }
};

// Repeats a to z and holds no line feed, so a page of it can only be cut at its size limit.
std::string letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Overwrites a letter instead of inserting, so the text keeps count characters. The position must
// be below count.
std::string withLineFeedAt(size_t count, size_t position) {
  std::string text = letters(count);
  text[position] = '\n';
  return text;
}

TEST(TextPagingTest, PagesAndFooters) {
  const std::string ten = letters(10);
  const std::string hundred = letters(100);
  const std::string lf30 = withLineFeedAt(100, 30);
  const std::string lf20 = withLineFeedAt(100, 20);
  const std::string lf21 = withLineFeedAt(100, 21);
  std::string lf25and30 = lf30;
  lf25and30[25] = '\n';
  // With 40 characters per page a line feed counts only when it lies more than 20 after the start.
  // At 20 it is ignored and the page ends at 40; at 21 it is taken and the page ends at 22, just
  // behind it. From offset 5 the line feed at 30 is 25 away and is taken, so that page ends at 31.
  struct Case {
    const char* name;
    std::string text;
    int64_t offset, maxChars;
    std::string expected;
    // Empty when the page reaches the end of the text, in which case the hint must not be called
    // at all.
    std::optional<int64_t> hintAskedFor;
  } cases[] = {
      {.name = "whole text",
       .text = ten,
       .offset = 0,
       .maxChars = 50000,
       .expected = ten,
       .hintAskedFor = std::nullopt},
      {.name = "whole text, exact fit",
       .text = ten,
       .offset = 0,
       .maxChars = 10,
       .expected = ten,
       .hintAskedFor = std::nullopt},
      {.name = "tail page",
       .text = ten,
       .offset = 3,
       .maxChars = 50000,
       .expected = ten.substr(3) + "\n\n[End: characters 3\u201310 of 10.]",
       .hintAskedFor = std::nullopt},
      {.name = "negative offset pages from 0",
       .text = ten,
       .offset = -5,
       .maxChars = 4,
       .expected =
           ten.substr(0, 4) + "\n\n[Part: characters 0\u20134 of 10. To continue, call page with offset 4.]",
       .hintAskedFor = 4},
      {.name = "hard cut",
       .text = hundred,
       .offset = 0,
       .maxChars = 40,
       .expected = hundred.substr(0, 40) +
                   "\n\n[Part: characters 0\u201340 of 100. To continue, call page with offset 40.]",
       .hintAskedFor = 40},
      {.name = "line feed in the second half",
       .text = lf30,
       .offset = 0,
       .maxChars = 40,
       .expected = lf30.substr(0, 31) +
                   "\n\n[Part: characters 0\u201331 of 100. To continue, call page with offset 31.]",
       .hintAskedFor = 31},
      {.name = "line feed exactly at half is not taken",
       .text = lf20,
       .offset = 0,
       .maxChars = 40,
       .expected = lf20.substr(0, 40) +
                   "\n\n[Part: characters 0\u201340 of 100. To continue, call page with offset 40.]",
       .hintAskedFor = 40},
      {.name = "line feed just past half",
       .text = lf21,
       .offset = 0,
       .maxChars = 40,
       .expected = lf21.substr(0, 22) +
                   "\n\n[Part: characters 0\u201322 of 100. To continue, call page with offset 22.]",
       .hintAskedFor = 22},
      {.name = "the last line feed wins",
       .text = lf25and30.substr(0, 60),
       .offset = 0,
       .maxChars = 40,
       .expected = lf25and30.substr(0, 31) +
                   "\n\n[Part: characters 0\u201331 of 60. To continue, call page with offset 31.]",
       .hintAskedFor = 31},
      {.name = "line feed relative to the start",
       .text = lf30,
       .offset = 5,
       .maxChars = 40,
       .expected = lf30.substr(5, 26) +
                   "\n\n[Part: characters 5\u201331 of 100. To continue, call page with offset 31.]",
       .hintAskedFor = 31},
      {.name = "last page ending on the total",
       .text = hundred,
       .offset = 60,
       .maxChars = 40,
       .expected = hundred.substr(60) + "\n\n[End: characters 60\u2013100 of 100.]",
       .hintAskedFor = std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spy for each case, so asked holds only the offsets of this one call.
    HintSpy spy;
    EXPECT_EQ(TextPaging::page(c.text, c.offset, c.maxChars, spy.hint()), c.expected);
    // Compares the whole list, so a hint asked twice fails just like one asked for the wrong
    // offset.
    EXPECT_EQ(spy.asked, c.hintAskedFor ? std::vector<int64_t>{*c.hintAskedFor} : std::vector<int64_t>{});
  }
}

TEST(TextPagingTest, CountsGraphemeClustersAndIgnoresCrLf) {
  // "é" as e + combining acute, a flag and a family emoji are one character each.
  const std::string text = "e\u0301\U0001F1FB\U0001F1F3\U0001F468\u200D\U0001F469\u200D\U0001F467xyz";
  HintSpy spy;
  // The text has 6 characters: the accented e, the flag, the family, x, y and z. Two characters
  // from offset 1 are the flag and the family, though together they take far more than two bytes.
  EXPECT_EQ(TextPaging::page(text, 1, 2, spy.hint()),
            "\U0001F1FB\U0001F1F3\U0001F468\u200D\U0001F469\u200D\U0001F467\n\n"
            "[Part: characters 1\u20133 of 6. To continue, call page with offset 3.]");

  // A CR LF pair in the second half is one character that is not a line feed: the cut stays hard.
  std::string crlf = letters(100);
  // The pair adds a byte but no character, so the first 40 characters now take 41 bytes, which is
  // why the expected slice is longer than the range in the footer.
  crlf.replace(30, 1, "\r\n");  // still 100 characters
  EXPECT_EQ(
      TextPaging::page(crlf, 0, 40, spy.hint()),
      crlf.substr(0, 41) + "\n\n[Part: characters 0\u201340 of 100. To continue, call page with offset 40.]");
}

TEST(TextPagingTest, OffsetPastTheEnd) {
  // An offset equal to the length already counts as past the end, since no character is left to
  // show. The accented e shows that the length in the message is in characters, not bytes.
  struct Case {
    std::string text;
    int64_t offset;
    const char* message;
  } cases[] = {
      {.text = letters(10),
       .offset = 10,
       .message = "offset 10 is past the end \u2014 the text has 10 characters."},
      {.text = letters(10),
       .offset = 11,
       .message = "offset 11 is past the end \u2014 the text has 10 characters."},
      {.text = "", .offset = 1, .message = "offset 1 is past the end \u2014 the text has 0 characters."},
      {.text = "e\u0301",
       .offset = 1,
       .message = "offset 1 is past the end \u2014 the text has 1 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    HintSpy spy;
    try {
      TextPaging::page(c.text, c.offset, 50000, spy.hint());
      // Reached only when page() returned normally; without it a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "no error for offset " << c.offset;
    } catch (const ActionError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_TRUE(spy.asked.empty());
  }
  // Offset 0 of an empty text is a whole text, not an error. It needs no continuation, so the
  // empty hint function is never called.
  EXPECT_EQ(TextPaging::page("", 0, 50000, nullptr), "");
}

TEST(TextPagingTest, NonPositivePageSizeStillAdvances) {
  HintSpy spy;
  // Sizes of 0 and -7 both act as 1, so the offset in the hint is always one further than the one
  // passed in.
  EXPECT_EQ(TextPaging::page("abc", 0, 0, spy.hint()),
            "a\n\n[Part: characters 0\u20131 of 3. To continue, call page with offset 1.]");
  EXPECT_EQ(TextPaging::page("abc", 1, -7, spy.hint()),
            "b\n\n[Part: characters 1\u20132 of 3. To continue, call page with offset 2.]");
}

}  // namespace
}  // namespace solvane
