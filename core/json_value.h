// JSONValue: the one JSON model of Solvane. Action arguments and results, schemas, MCP messages,
// the command line's JSON and mailbox command arguments are all JSONValues.
//
// Numbers are 64-bit floats (5 and 5.0 are the same value). Objects keep no member order; they are
// written with keys in ascending order. Strings compare by Unicode canonical equivalence.
// Values are immutable once built and may be shared between threads.
//
// Every text Solvane writes spells a number by the writing rules: whole numbers below 1e15 as integers
// (2.0 as 2, -0 as 0), others as the shortest text that reads back as the same float. A number read by
// parse also keeps the text it was read from, for the one writer that edits a file of the user's
// (JSONNumbers::asRead): the numbers it did not touch stay as they were (9007199254740993, a 30-digit
// integer, 1.0, 1E2), where the float alone would round or respell them. The text is spelling, not
// value, as the bytes of a string are: equality and the accessors see only the float.
#ifndef SOLVANE_CORE_JSON_VALUE_H_
#define SOLVANE_CORE_JSON_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace solvane {

// Thrown by JSONValue::parse; what() is the reader's description of the fault, "invalid JSON at line 2,
// column 3: expected a string key in object", and its parts are kept apart for a message of its own.
class JSONParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // Line and column count from 1; the column counts bytes.
  JSONParseError(std::string reason, std::size_t line, std::size_t column);

  // "expected a string key in object"; the whole description for an error made without a place.
  const std::string& reason() const { return reason_; }
  // 0 when the error has no place.
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string reason_ = what();
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// How a JSON text writes "/": JSONValue's texts leave it as it is, the mailbox files escape it as "\/".
enum class JSONSlashes { plain, escaped };

// How a JSON text spells a number that was read: by the writing rules, or as it was read (for a
// user's file rewritten around the values it did not change).
enum class JSONNumbers { normalized, asRead };

// Appends `text` as a JSON string, as every JSON text of Solvane writes one: '"', '\\' and control
// characters escaped (\b \f \n \r \t, else \u00XX), everything else as UTF-8, bytes that are not
// UTF-8 as U+FFFD so that the text always reads back.
void appendJSONString(std::string& out, std::string_view text, JSONSlashes slashes = JSONSlashes::plain);

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): the
// rule the JSON reader applies to strings.
bool isValidUtf8(std::string_view text);

class JSONValue {
 public:
  enum class Kind { boolean, number, string, array, object, null };
  using Array = std::vector<JSONValue>;
  using Object = std::map<std::string, JSONValue, std::less<>>;

  // Literal construction.
  JSONValue() noexcept;
  JSONValue(std::nullptr_t) noexcept;
  JSONValue(bool value) noexcept;
  JSONValue(int value) noexcept;
  JSONValue(long value) noexcept;
  JSONValue(long long value) noexcept;
  JSONValue(unsigned value) noexcept;
  JSONValue(unsigned long value) noexcept;
  JSONValue(unsigned long long value) noexcept;
  JSONValue(double value) noexcept;
  JSONValue(const char* text);
  JSONValue(std::string text);
  JSONValue(std::string_view text);
  JSONValue(Array elements);
  JSONValue(Object members);

  // Destruction flattens nested containers so that a deeply nested value built in code cannot
  // exhaust the stack; copying and moving are the ordinary ones.
  ~JSONValue();
  JSONValue(const JSONValue&) = default;
  JSONValue(JSONValue&&) = default;
  JSONValue& operator=(const JSONValue&) = default;
  JSONValue& operator=(JSONValue&&) = default;

  // JSONValue::array({1, "a", nullptr}) and JSONValue::object({{"a", 1}, {"b", true}});
  // in an object literal a repeated key keeps its later value.
  static JSONValue array(std::initializer_list<JSONValue> elements);
  static JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> members);

  Kind kind() const noexcept;
  bool isNull() const noexcept { return kind() == Kind::null; }

  // Typed accessors; none converts between kinds. A number's kept text plays no part in them.
  std::optional<std::string> stringValue() const;
  std::optional<double> doubleValue() const noexcept;
  // The number truncated toward zero; none when NaN, infinite or outside the int64 range.
  std::optional<int64_t> intValue() const noexcept;
  std::optional<bool> boolValue() const noexcept;
  std::optional<Array> arrayValue() const;
  std::optional<Object> objectValue() const;

  // Borrowed views for callers that only read; null when the kind differs.
  const std::string* asString() const noexcept;
  const Array* asArray() const noexcept;
  const Object* asObject() const noexcept;

  // The member under key of an object; none for a missing key or any other kind.
  std::optional<JSONValue> operator[](std::string_view key) const;

  // Arrays and objects nested deeper than this are refused by parse.
  static constexpr int kMaxParseDepth = 512;

  // Reads one JSON text (any value at the top level). Throws JSONParseError.
  static JSONValue parse(std::string_view text);
  // A number as the writers write it: by the writing rules, or asRead the text it was read from when it
  // was read; none for NaN, infinities and other kinds.
  std::optional<std::string> numberText(JSONNumbers numbers = JSONNumbers::normalized) const;

  // Compact one-line text with sorted keys and unescaped slashes (unless asked otherwise); "null"
  // when the value holds a NaN or an infinity anywhere.
  std::string jsonLine(JSONSlashes slashes = JSONSlashes::plain) const;
  // The same text indented over several lines.
  std::string prettyJSON(JSONNumbers numbers = JSONNumbers::normalized) const;

  friend bool operator==(const JSONValue& a, const JSONValue& b);

 private:
  friend class JSONTextReader;

  struct Number {
    double value;
    std::string text;  // as read by parse; empty for a number built in code
  };
  JSONValue(double value, std::string_view text);

  std::variant<bool, Number, std::string, Array, Object, std::nullptr_t> value_;
};

}  // namespace solvane

#endif  // SOLVANE_CORE_JSON_VALUE_H_
