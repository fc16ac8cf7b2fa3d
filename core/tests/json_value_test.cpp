#include "core/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace solvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

JSONValue nestedArrays(size_t depth) {
  JSONValue value = JSONValue::Array{};
  for (size_t i = 1; i < depth; ++i) {
    JSONValue::Array outer;
    outer.push_back(std::move(value));
    value = JSONValue(std::move(outer));
  }
  return value;
}

TEST(JSONValueTest, LiteralsBuildTheirKinds) {
  EXPECT_EQ(JSONValue().kind(), JSONValue::Kind::null);
  EXPECT_EQ(JSONValue(nullptr).kind(), JSONValue::Kind::null);
  EXPECT_EQ(JSONValue(true).kind(), JSONValue::Kind::boolean);
  EXPECT_EQ(JSONValue(5).kind(), JSONValue::Kind::number);
  EXPECT_EQ(JSONValue(5u).kind(), JSONValue::Kind::number);
  EXPECT_EQ(JSONValue("5").kind(), JSONValue::Kind::string);
  EXPECT_EQ(JSONValue(std::string_view("5")).kind(), JSONValue::Kind::string);
  EXPECT_EQ(JSONValue::array({1, "a", nullptr}).kind(), JSONValue::Kind::array);
  EXPECT_EQ(JSONValue(1), JSONValue(1.0));
  EXPECT_EQ(JSONValue(1ull << 60).doubleValue(), 1152921504606846976.0);
}

TEST(JSONValueTest, ObjectLiteralKeepsTheLaterOfARepeatedKey) {
  JSONValue value = JSONValue::object({{"a", 1}, {"b", 2}, {"a", 3}});
  ASSERT_TRUE(value.asObject());
  EXPECT_EQ(value.asObject()->size(), 2u);
  EXPECT_EQ(value["a"], JSONValue(3));
}

TEST(JSONValueTest, AccessorsNeverConvertBetweenKinds) {
  const std::vector<JSONValue> values = {true,   1, "1", JSONValue::array({1}), JSONValue::object({{"a", 1}}),
                                         nullptr};
  for (const auto& value : values) {
    SCOPED_TRACE(value.jsonLine());
    const auto kind = value.kind();
    EXPECT_EQ(value.boolValue().has_value(), kind == JSONValue::Kind::boolean);
    EXPECT_EQ(value.doubleValue().has_value(), kind == JSONValue::Kind::number);
    EXPECT_EQ(value.intValue().has_value(), kind == JSONValue::Kind::number);
    EXPECT_EQ(value.stringValue().has_value(), kind == JSONValue::Kind::string);
    EXPECT_EQ(value.arrayValue().has_value(), kind == JSONValue::Kind::array);
    EXPECT_EQ(value.objectValue().has_value(), kind == JSONValue::Kind::object);
    EXPECT_EQ(value.isNull(), kind == JSONValue::Kind::null);
  }
}

TEST(JSONValueTest, IntValueTruncatesTowardZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    JSONValue value;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {.value = 2.9, .expected = 2},
      {.value = -2.9, .expected = -2},
      {.value = -0.0, .expected = 0},
      {.value = 1e300, .expected = std::nullopt},
      {.value = -1e300, .expected = std::nullopt},
      {.value = kNaN, .expected = std::nullopt},
      {.value = kInfinity, .expected = std::nullopt},
      {.value = -kInfinity, .expected = std::nullopt},
      {.value = 9223372036854775808.0, .expected = std::nullopt},  // 2^63
      {.value = -9223372036854775808.0, .expected = std::numeric_limits<int64_t>::min()},
      {.value = 9223372036854774784.0, .expected = 9223372036854774784},  // largest double below 2^63
      {.value = "3", .expected = std::nullopt},
      {.value = true, .expected = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.jsonLine());
    EXPECT_EQ(c.value.intValue(), c.expected);
  }
}

TEST(JSONValueTest, SubscriptFindsMembersOfObjectsOnly) {
  JSONValue object = JSONValue::object({{"present", nullptr}, {"n", 1}});
  ASSERT_TRUE(object["present"].has_value());
  EXPECT_TRUE(object["present"]->isNull());
  EXPECT_EQ(object["n"], JSONValue(1));
  EXPECT_FALSE(object["missing"].has_value());
  EXPECT_FALSE(JSONValue::array({"present"})["present"].has_value());
  EXPECT_FALSE(JSONValue("present")["present"].has_value());
  EXPECT_FALSE(JSONValue()["present"].has_value());
}

TEST(JSONValueTest, Equality) {
  struct Case {
    const char* name;
    JSONValue a;
    JSONValue b;
    bool equal;
  };
  const Case cases[] = {
      {.name = "bool is not number", .a = true, .b = 1, .equal = false},
      {.name = "null is not false", .a = nullptr, .b = false, .equal = false},
      {.name = "integer and float literal", .a = 1, .b = 1.0, .equal = true},
      {.name = "zero and negative zero", .a = 0.0, .b = -0.0, .equal = true},
      {.name = "NaN is unequal to itself", .a = kNaN, .b = kNaN, .equal = false},
      {.name = "precomposed and decomposed e-acute", .a = "\u00e9", .b = "e\u0301", .equal = true},
      {.name = "Kelvin sign and K", .a = "K", .b = "\u212a", .equal = true},
      {.name = "reordered combining marks", .a = "a\u0323\u0302", .b = "a\u0302\u0323", .equal = true},
      {.name = "e-acute is not e", .a = "\u00e9", .b = "e", .equal = false},
      {.name = "digits are not a number", .a = "5", .b = 5, .equal = false},
      {.name = "different broken bytes", .a = "\xff", .b = "\xfe", .equal = false},
      {.name = "same broken bytes", .a = "\xff", .b = "\xff", .equal = true},
      {.name = "arrays of different length",
       .a = JSONValue::array({1, 2}),
       .b = JSONValue::array({1}),
       .equal = false},
      {.name = "arrays in different order",
       .a = JSONValue::array({1, 2}),
       .b = JSONValue::array({2, 1}),
       .equal = false},
      {.name = "arrays with equivalent strings",
       .a = JSONValue::array({"\u00e9"}),
       .b = JSONValue::array({"e\u0301"}),
       .equal = true},
      {.name = "objects built in different order",
       .a = JSONValue::object({{"a", 1}, {"b", 2}}),
       .b = JSONValue::object({{"b", 2}, {"a", 1}}),
       .equal = true},
      {.name = "objects with different keys",
       .a = JSONValue::object({{"a", 1}}),
       .b = JSONValue::object({{"b", 1}}),
       .equal = false},
      {.name = "objects with different values",
       .a = JSONValue::object({{"a", 1}}),
       .b = JSONValue::object({{"a", 2}}),
       .equal = false},
      {.name = "objects with equivalent keys",
       .a = JSONValue::object({{"\u00e9", 1}, {"z", 2}}),
       .b = JSONValue::object({{"e\u0301", 1}, {"z", 2}}),
       .equal = true},
      {.name = "objects with equivalent keys, different values",
       .a = JSONValue::object({{"\u00e9", 1}}),
       .b = JSONValue::object({{"e\u0301", 2}}),
       .equal = false},
      {.name = "empty array is not empty object",
       .a = JSONValue::Array{},
       .b = JSONValue::Object{},
       .equal = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

TEST(JSONValueTest, JsonLineWritesByTheWritingRules) {
  struct Case {
    JSONValue value;
    std::string expected;
  };
  const Case cases[] = {
      {.value = 2.0, .expected = "2"},
      {.value = -0.0, .expected = "0"},
      {.value = -42.0, .expected = "-42"},
      {.value = 999999999999999.0, .expected = "999999999999999"},
      {.value = -999999999999999.0, .expected = "-999999999999999"},
      {.value = 1e15, .expected = "1e+15"},
      {.value = 0.1, .expected = "0.1"},
      {.value = 0.5, .expected = "0.5"},
      {.value = 2.5e-7, .expected = "2.5e-07"},
      {.value = true, .expected = "true"},
      {.value = nullptr, .expected = "null"},
      {.value = JSONValue::Array{}, .expected = "[]"},
      {.value = JSONValue::Object{}, .expected = "{}"},
      {.value = JSONValue::object({{"b", 1}, {"a", 2}}), .expected = R"({"a":2,"b":1})"},
      {.value = JSONValue::array({1, "x", nullptr, JSONValue::array({false})}),
       .expected = R"([1,"x",null,[false]])"},
      {.value = "a/b", .expected = R"("a/b")"},
      {.value = "quote \" backslash \\", .expected = R"("quote \" backslash \\")"},
      {.value = "\b\f\n\r\t", .expected = R"("\b\f\n\r\t")"},
      {.value = std::string("\x01\x1f\x7f", 3), .expected = "\"\\u0001\\u001f\x7f\""},
      {.value = std::string("nul\0", 4), .expected = R"("nul\u0000")"},
      {.value = "caf\u00e9 \U0001f600", .expected = "\"caf\u00e9 \U0001f600\""},
      {.value = "broken \xff byte", .expected = "\"broken \ufffd byte\""},
      {.value = JSONValue::object({{"k\"ey", "v"}}), .expected = R"({"k\"ey":"v"})"},
      {.value = JSONValue::array({1, kNaN}), .expected = "null"},
      {.value = JSONValue::object({{"deep", JSONValue::array({JSONValue::object({{"x", -kInfinity}})})}}),
       .expected = "null"},
      {.value = kInfinity, .expected = "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.value.jsonLine(), c.expected);
  }
}

TEST(JSONValueTest, NumbersReadBackAsTheSameFloat) {
  const double numbers[] = {
      0.1,   1e15,  1e15 + 0.125,           123456789012345678.0, 5e-324,    2.2250738585072014e-308,
      1e300, -1e-7, 1.7976931348623157e308, 9007199254740993.0,   1.0 / 3.0, 999999999999999.5};
  for (double x : numbers) {
    SCOPED_TRACE(x);
    std::string text = JSONValue(x).jsonLine();
    EXPECT_EQ(JSONValue::parse(text).doubleValue(), x) << text;
  }
}

// Every writer spells a read number by the writing rules; only asRead (the AI-client files) writes it
// back as it was spelled, where its float would round or respell it. The float is what it equals and
// what the accessors give either way.
TEST(JSONValueTest, ReadNumbersAreNormalizedUnlessAskedToKeepTheirSpelling) {
  struct Case {
    const char* text;
    double value;
    const char* normalized;
  };
  const Case cases[] = {
      {.text = "2.0", .value = 2, .normalized = "2"},
      {.text = "-0", .value = 0, .normalized = "0"},
      {.text = "-42.0", .value = -42, .normalized = "-42"},
      {.text = "1E2", .value = 100, .normalized = "100"},
      {.text = "-12.50e+2", .value = -1250, .normalized = "-1250"},
      {.text = "0.10", .value = 0.1, .normalized = "0.1"},
      {.text = "1e-400", .value = 0, .normalized = "0"},
      {.text = "5e-324", .value = 5e-324, .normalized = "5e-324"},
      {.text = "9007199254740993", .value = 9007199254740992.0, .normalized = "9007199254740992"},
      {.text = "12345678901234567890", .value = 12345678901234567890.0, .normalized = "12345678901234567168"},
      {.text = "-9223372036854775809", .value = -9223372036854775808.0, .normalized = "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JSONValue number = JSONValue::parse(c.text);
    EXPECT_EQ(number.doubleValue(), c.value);
    EXPECT_EQ(number, JSONValue(c.value));
    EXPECT_EQ(number.numberText(), c.normalized);
    EXPECT_EQ(number.jsonLine(), c.normalized);
    EXPECT_EQ(number.jsonLine(JSONSlashes::escaped), c.normalized);
    EXPECT_EQ(number.prettyJSON(), c.normalized);
    EXPECT_EQ(number.jsonLine(), JSONValue(c.value).jsonLine());
    EXPECT_EQ(number.numberText(JSONNumbers::asRead), c.text);
    EXPECT_EQ(number.prettyJSON(JSONNumbers::asRead), c.text);

    const std::string document = std::string("{\"b\": [") + c.text + ", true], \"a\": " + c.text + "}";
    const JSONValue parsed = JSONValue::parse(document);
    EXPECT_EQ(parsed.jsonLine(),
              std::string("{\"a\":") + c.normalized + ",\"b\":[" + c.normalized + ",true]}");
    // A copy taken apart and put together again keeps the spelling for the writer that asks for it.
    JSONValue::Object members = *parsed.objectValue();
    members.insert_or_assign("c", "new");
    EXPECT_EQ(JSONValue(members).prettyJSON(JSONNumbers::asRead),
              std::string("{\n  \"a\": ") + c.text + ",\n  \"b\": [\n    " + c.text +
                  ",\n    true\n  ],\n  \"c\": \"new\"\n}");
  }
  // Numbers made in code have no spelling to keep.
  EXPECT_EQ(JSONValue(-0.0).numberText(JSONNumbers::asRead), "0");
  EXPECT_EQ(JSONValue(kNaN).numberText(), std::nullopt);
  EXPECT_EQ(JSONValue("1").numberText(), std::nullopt);
}

TEST(JSONValueTest, PrettyJSONIndentsEachMemberAndElement) {
  JSONValue value = JSONValue::object({
      {"b", JSONValue::array({1, JSONValue::Object{}})},
      {"a", "x/y"},
      {"c", JSONValue::Array{}},
  });
  EXPECT_EQ(value.prettyJSON(),
            "{\n"
            "  \"a\": \"x/y\",\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": []\n"
            "}");
  EXPECT_EQ(JSONValue(3).prettyJSON(), "3");
  EXPECT_EQ(JSONValue::object({{"a", JSONValue::array({kNaN})}}).prettyJSON(), "null");
  EXPECT_EQ(JSONValue::parse(value.prettyJSON()), value);
}

TEST(JSONValueTest, ParseAcceptsWellFormedText) {
  struct Case {
    std::string text;
    JSONValue expected;
  };
  const Case cases[] = {
      {.text = "5", .expected = 5},
      {.text = "\"5\"", .expected = "5"},
      {.text = "true", .expected = true},
      {.text = "false", .expected = false},
      {.text = "null", .expected = nullptr},
      {.text = R"([1, "a", null])", .expected = JSONValue::array({1, "a", nullptr})},
      {.text = " \t\r\n{\"a\" : [ ] }\n", .expected = JSONValue::object({{"a", JSONValue::Array{}}})},
      {.text = R"({"a":1,"a":2})", .expected = JSONValue::object({{"a", 2}})},
      {.text = "-0", .expected = -0.0},
      {.text = "-12.5e+2", .expected = -1250.0},
      {.text = "1E2", .expected = 100},
      {.text = "0.000001", .expected = 1e-6},
      {.text = "1e-400", .expected = 0},
      {.text = "-1e-400", .expected = -0.0},
      {.text = "123456789012345678901234567890", .expected = 1.2345678901234568e29},
      {.text = "1.7976931348623157e308", .expected = 1.7976931348623157e308},
      {.text = R"("\"\\\/\b\f\n\r\t")", .expected = "\"\\/\b\f\n\r\t"},
      {.text = R"("\u00e9\u00E9")", .expected = "\u00e9\u00e9"},
      {.text = R"("\ud83d\ude00")", .expected = "\U0001f600"},
      {.text = R"("\u0000")", .expected = std::string("\0", 1)},
      {.text = "\"caf\u00e9 \U0001f600 \uffff\"", .expected = "caf\u00e9 \U0001f600 \uffff"},
      {.text = std::string(JSONValue::kMaxParseDepth, '[') + std::string(JSONValue::kMaxParseDepth, ']'),
       .expected = nestedArrays(JSONValue::kMaxParseDepth)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    JSONValue value;
    ASSERT_NO_THROW(value = JSONValue::parse(c.text));
    EXPECT_EQ(value.kind(), c.expected.kind());
    EXPECT_EQ(value, c.expected);
  }
  // Canonical equality would hide a parse that decomposed the text; the bytes must come through as sent.
  EXPECT_EQ(JSONValue::parse("\"e\u0301\"").stringValue(), "e\u0301");
  EXPECT_TRUE(std::signbit(*JSONValue::parse("-0").doubleValue()));
}

TEST(JSONValueTest, ParseRejectsMalformedText) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {.name = "empty", .text = ""},
      {.name = "only whitespace", .text = " \n\t"},
      {.name = "trailing garbage", .text = "1 2"},
      {.name = "trailing bracket", .text = "[1]]"},
      {.name = "partial word", .text = "nul"},
      {.name = "capitalised word", .text = "True"},
      {.name = "NaN", .text = "NaN"},
      {.name = "Infinity", .text = "-Infinity"},
      {.name = "leading zero", .text = "01"},
      {.name = "negative leading zero", .text = "-01"},
      {.name = "lone minus", .text = "-"},
      {.name = "plus sign", .text = "+1"},
      {.name = "no fraction digits", .text = "1."},
      {.name = "no integer digits", .text = ".5"},
      {.name = "no exponent digits", .text = "1e"},
      {.name = "hex number", .text = "0x10"},
      {.name = "overflow", .text = "1e400"},
      {.name = "negative overflow", .text = "-1.8e308"},
      {.name = "huge exponent", .text = "0.4e99999999999999999999999"},
      {.name = "trailing comma in array", .text = "[1,]"},
      {.name = "trailing comma in object", .text = R"({"a":1,})"},
      {.name = "missing colon", .text = R"({"a" 1})"},
      {.name = "single quotes", .text = "{'a':1}"},
      {.name = "unquoted key", .text = "{a:1}"},
      {.name = "unterminated string", .text = "\"abc"},
      {.name = "unterminated array", .text = "[1"},
      {.name = "control character in string", .text = "\"a\x01\""},
      {.name = "raw tab in string", .text = "\"a\tb\""},
      {.name = "unknown escape", .text = R"("\x41")"},
      {.name = "short unicode escape", .text = R"("\u12")"},
      {.name = "lone high surrogate", .text = R"("\ud800")"},
      {.name = "lone low surrogate", .text = R"("\udc00")"},
      {.name = "high surrogate then letter", .text = R"("\ud800\u0041")"},
      {.name = "inverted surrogates", .text = R"("\ude00\ud83d")"},
      {.name = "overlong slash", .text = "\"\xc0\xaf\""},
      {.name = "overlong three bytes", .text = "\"\xe0\x80\xaf\""},
      {.name = "surrogate in UTF-8", .text = "\"\xed\xa0\x80\""},
      {.name = "above U+10FFFF", .text = "\"\xf4\x90\x80\x80\""},
      {.name = "truncated sequence", .text = "\"\xe2\x82\""},
      {.name = "lone continuation byte", .text = "\"\x80\""},
      {.name = "Latin-1 byte", .text = "\"\xe9\""},
      {.name = "byte order mark", .text = "\xef\xbb\xbf{}"},
      {.name = "form feed as whitespace", .text = "\f1"},
      {.name = "NUL after value", .text = std::string("1\0", 2)},
      {.name = "too deep",
       .text =
           std::string(JSONValue::kMaxParseDepth + 1, '[') + std::string(JSONValue::kMaxParseDepth + 1, ']')},
      {.name = "too deep objects",
       .text =
           [] {
             std::string text;
             for (int i = 0; i <= JSONValue::kMaxParseDepth; ++i) text += R"({"a":)";
             return text + "1" + std::string(JSONValue::kMaxParseDepth + 1, '}');
           }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      JSONValue::parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JSONParseError& error) {
      EXPECT_NE(std::string(error.what()), "");
    }
  }
}

TEST(JSONValueTest, ParseErrorSaysWhere) {
  try {
    JSONValue::parse("{\n  \"a\": tru\n}");
    FAIL() << "accepted";
  } catch (const JSONParseError& error) {
    EXPECT_NE(std::string(error.what()).find("line 2, column 8"), std::string::npos) << error.what();
  }
}

TEST(JSONValueTest, DeepValuesBuiltInCodeAreWrittenComparedAndFreedWithoutDeepRecursion) {
  constexpr size_t kDepth = 100000;
  JSONValue deep = nestedArrays(kDepth);
  JSONValue same = nestedArrays(kDepth);
  std::string line = deep.jsonLine();
  EXPECT_EQ(line, std::string(kDepth, '[') + std::string(kDepth, ']'));
  EXPECT_EQ(deep, same);
}

}  // namespace
}  // namespace solvane
