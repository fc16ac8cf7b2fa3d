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
  const std::vector<JSONValue> values = {true, 1, "1", JSONValue::array({1}), JSONValue::object({{"a", 1}}),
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
      {2.9, 2},
      {-2.9, -2},
      {-0.0, 0},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {kNaN, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
      {9223372036854775808.0, std::nullopt},  // 2^63
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
      {9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
      {"3", std::nullopt},
      {true, std::nullopt},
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
      {"bool is not number", true, 1, false},
      {"null is not false", nullptr, false, false},
      {"integer and float literal", 1, 1.0, true},
      {"zero and negative zero", 0.0, -0.0, true},
      {"NaN is unequal to itself", kNaN, kNaN, false},
      {"precomposed and decomposed e-acute", "\u00e9", "e\u0301", true},
      {"Kelvin sign and K", "K", "\u212a", true},
      {"reordered combining marks", "a\u0323\u0302", "a\u0302\u0323", true},
      {"e-acute is not e", "\u00e9", "e", false},
      {"digits are not a number", "5", 5, false},
      {"different broken bytes", "\xff", "\xfe", false},
      {"same broken bytes", "\xff", "\xff", true},
      {"arrays of different length", JSONValue::array({1, 2}), JSONValue::array({1}), false},
      {"arrays in different order", JSONValue::array({1, 2}), JSONValue::array({2, 1}), false},
      {"arrays with equivalent strings", JSONValue::array({"\u00e9"}), JSONValue::array({"e\u0301"}), true},
      {"objects built in different order", JSONValue::object({{"a", 1}, {"b", 2}}),
       JSONValue::object({{"b", 2}, {"a", 1}}), true},
      {"objects with different keys", JSONValue::object({{"a", 1}}), JSONValue::object({{"b", 1}}), false},
      {"objects with different values", JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 2}}), false},
      {"objects with equivalent keys", JSONValue::object({{"\u00e9", 1}, {"z", 2}}),
       JSONValue::object({{"e\u0301", 1}, {"z", 2}}), true},
      {"objects with equivalent keys, different values", JSONValue::object({{"\u00e9", 1}}),
       JSONValue::object({{"e\u0301", 2}}), false},
      {"empty array is not empty object", JSONValue::Array{}, JSONValue::Object{}, false},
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
      {2.0, "2"},
      {-0.0, "0"},
      {-42.0, "-42"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1e+15"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {2.5e-7, "2.5e-07"},
      {true, "true"},
      {nullptr, "null"},
      {JSONValue::Array{}, "[]"},
      {JSONValue::Object{}, "{}"},
      {JSONValue::object({{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})"},
      {JSONValue::array({1, "x", nullptr, JSONValue::array({false})}), R"([1,"x",null,[false]])"},
      {"a/b", R"("a/b")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"caf\u00e9 \U0001f600", "\"caf\u00e9 \U0001f600\""},
      {"broken \xff byte", "\"broken \ufffd byte\""},
      {JSONValue::object({{"k\"ey", "v"}}), R"({"k\"ey":"v"})"},
      {JSONValue::array({1, kNaN}), "null"},
      {JSONValue::object({{"deep", JSONValue::array({JSONValue::object({{"x", -kInfinity}})})}}), "null"},
      {kInfinity, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.value.jsonLine(), c.expected);
  }
}

TEST(JSONValueTest, NumbersReadBackAsTheSameFloat) {
  const double numbers[] = {0.1,    1e15,   1e15 + 0.125, 123456789012345678.0, 5e-324, 2.2250738585072014e-308,
                            1e300,  -1e-7,  1.7976931348623157e308, 9007199254740993.0, 1.0 / 3.0,
                            999999999999999.5};
  for (double x : numbers) {
    SCOPED_TRACE(x);
    std::string text = JSONValue(x).jsonLine();
    EXPECT_EQ(JSONValue::parse(text).doubleValue(), x) << text;
  }
}

// A number that was read is written back as it was spelled, where its float would round or respell it;
// the float is still what it equals and what the accessors give.
TEST(JSONValueTest, ReadNumbersAreWrittenBackAsTheyWereSpelled) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {.text = "9007199254740993", .value = 9007199254740992.0},  // 2^53 + 1 rounds to 2^53
      {.text = "123456789012345678901234567890", .value = 1.2345678901234568e29},
      {.text = "-9223372036854775809", .value = -9223372036854775808.0},
      {.text = "1.0", .value = 1},
      {.text = "1E2", .value = 100},
      {.text = "-12.50e+2", .value = -1250},
      {.text = "-0", .value = 0},
      {.text = "0.10", .value = 0.1},
      {.text = "1e-400", .value = 0},
      {.text = "5e-324", .value = 5e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JSONValue number = JSONValue::parse(c.text);
    EXPECT_EQ(number.numberText(), c.text);
    EXPECT_EQ(number.jsonLine(), c.text);
    EXPECT_EQ(number.doubleValue(), c.value);
    EXPECT_EQ(number, JSONValue(c.value));
    EXPECT_EQ(JSONValue(c.value).jsonLine(), JSONValue(c.value).numberText());

    const std::string document = std::string("{\"b\": [") + c.text + ", true], \"a\": " + c.text + "}";
    const JSONValue parsed = JSONValue::parse(document);
    EXPECT_EQ(parsed.jsonLine(), std::string("{\"a\":") + c.text + ",\"b\":[" + c.text + ",true]}");
    EXPECT_EQ(JSONValue::parse(parsed.prettyJSON()).jsonLine(), parsed.jsonLine());
    // A copy taken apart and put together again keeps the spelling.
    JSONValue::Object members = *parsed.objectValue();
    members.insert_or_assign("c", "new");
    EXPECT_EQ(JSONValue(members).jsonLine(),
              std::string("{\"a\":") + c.text + ",\"b\":[" + c.text + ",true],\"c\":\"new\"}");
  }
  // Numbers made in code follow the writing rules, also when made from a read number's float.
  EXPECT_EQ(JSONValue(*JSONValue::parse("1.0").doubleValue()).jsonLine(), "1");
  EXPECT_EQ(JSONValue(-0.0).numberText(), "0");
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
      {"5", 5},
      {"\"5\"", "5"},
      {"true", true},
      {"false", false},
      {"null", nullptr},
      {R"([1, "a", null])", JSONValue::array({1, "a", nullptr})},
      {" \t\r\n{\"a\" : [ ] }\n", JSONValue::object({{"a", JSONValue::Array{}}})},
      {R"({"a":1,"a":2})", JSONValue::object({{"a", 2}})},
      {"-0", -0.0},
      {"-12.5e+2", -1250.0},
      {"1E2", 100},
      {"0.000001", 1e-6},
      {"1e-400", 0},
      {"-1e-400", -0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u00E9")", "\u00e9\u00e9"},
      {R"("\ud83d\ude00")", "\U0001f600"},
      {R"("\u0000")", std::string("\0", 1)},
      {"\"caf\u00e9 \U0001f600 \uffff\"", "caf\u00e9 \U0001f600 \uffff"},
      {std::string(JSONValue::kMaxParseDepth, '[') + std::string(JSONValue::kMaxParseDepth, ']'),
       nestedArrays(JSONValue::kMaxParseDepth)},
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
      {"empty", ""},
      {"only whitespace", " \n\t"},
      {"trailing garbage", "1 2"},
      {"trailing bracket", "[1]]"},
      {"partial word", "nul"},
      {"capitalised word", "True"},
      {"NaN", "NaN"},
      {"Infinity", "-Infinity"},
      {"leading zero", "01"},
      {"negative leading zero", "-01"},
      {"lone minus", "-"},
      {"plus sign", "+1"},
      {"no fraction digits", "1."},
      {"no integer digits", ".5"},
      {"no exponent digits", "1e"},
      {"hex number", "0x10"},
      {"overflow", "1e400"},
      {"negative overflow", "-1.8e308"},
      {"huge exponent", "0.4e99999999999999999999999"},
      {"trailing comma in array", "[1,]"},
      {"trailing comma in object", R"({"a":1,})"},
      {"missing colon", R"({"a" 1})"},
      {"single quotes", "{'a':1}"},
      {"unquoted key", "{a:1}"},
      {"unterminated string", "\"abc"},
      {"unterminated array", "[1"},
      {"control character in string", "\"a\x01\""},
      {"raw tab in string", "\"a\tb\""},
      {"unknown escape", R"("\x41")"},
      {"short unicode escape", R"("\u12")"},
      {"lone high surrogate", R"("\ud800")"},
      {"lone low surrogate", R"("\udc00")"},
      {"high surrogate then letter", R"("\ud800\u0041")"},
      {"inverted surrogates", R"("\ude00\ud83d")"},
      {"overlong slash", "\"\xc0\xaf\""},
      {"overlong three bytes", "\"\xe0\x80\xaf\""},
      {"surrogate in UTF-8", "\"\xed\xa0\x80\""},
      {"above U+10FFFF", "\"\xf4\x90\x80\x80\""},
      {"truncated sequence", "\"\xe2\x82\""},
      {"lone continuation byte", "\"\x80\""},
      {"Latin-1 byte", "\"\xe9\""},
      {"byte order mark", "\xef\xbb\xbf{}"},
      {"form feed as whitespace", "\f1"},
      {"NUL after value", std::string("1\0", 2)},
      {"too deep", std::string(JSONValue::kMaxParseDepth + 1, '[') +
                       std::string(JSONValue::kMaxParseDepth + 1, ']')},
      {"too deep objects", [] {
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
