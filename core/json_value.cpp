/*
 * Parses, stores, compares and writes JSON values. JSONValue::parse runs a recursive reader over
 * the text in one pass and throws JSONParseError with the place where reading stopped. jsonLine
 * and prettyJSON go the other way through one shared writer that differs only in its layout, slash
 * and number settings. A parsed number keeps its double beside its source spelling, so the writer
 * can give back either. Nesting is limited while parsing; writing, comparing and destroying keep
 * their own work lists instead, since a value built in code has no such limit.
 */
#include "core/json_value.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace solvane {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length of the well-formed UTF-8 sequence at text[pos] (Unicode table 3-7: no overlongs, no
// surrogates, nothing above U+10FFFF), or 0 when the bytes there are ill-formed.
size_t utf8SequenceLength(std::string_view text, size_t pos) {
  // Plain char may be signed, so without the cast a byte from 0x80 up could turn negative and miss
  // every range below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The bounds test comes first, so a sequence cut off by the end of the text counts as ill-formed
  // and nothing past the end is read.
  const auto inRange = [&](size_t i, unsigned char lo, unsigned char hi) {
    return i < text.size() && byte(i) >= lo && byte(i) <= hi;
  };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong spellings of ASCII, and 0x80 to 0xBF are continuation
  // bytes; as lead bytes they all fall through to the 0 at the end.
  if (lead >= 0xC2 && lead <= 0xDF) return inRange(pos + 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte carries the special limits: E0 80 80 would be an overlong form, and ED A0 80
    // would be the surrogate U+D800.
    unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
    return inRange(pos + 1, lo, hi) && inRange(pos + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last one there is.
    unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
    return inRange(pos + 1, lo, hi) && inRange(pos + 2, 0x80, 0xBF) && inRange(pos + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Expects a scalar value, since a surrogate would be encoded without complaint; readEscapedScalar
// refuses unpaired ones before calling here. U+20AC takes the three-byte branch and gives E2 82
// AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decomposes to NFD, so U+00E9 and "e" followed by U+0301 give the same string. When ICU reports a
// failure the text comes back undecomposed, and a comparison then sees the code points as written.
icu::UnicodeString canonicalForm(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString normalized = nfd->normalize(text, status);
  return U_SUCCESS(status) ? normalized : text;
}

// Unicode canonical equivalence. Strings that are not UTF-8 (only possible when built in code) fall
// back to byte equality, so two different broken strings never meet as the same replacement text.
bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII text is its own normal form, so two ASCII strings with different bytes cannot be
  // equivalent. This spares common keys and values the conversion to UTF-16.
  if (isAscii(a) && isAscii(b)) return false;
  if (!isValidUtf8(a) || !isValidUtf8(b)) return false;
  return canonicalForm(a) == canonicalForm(b);
}

// Walks both objects in step, and the four-iterator form of std::equal also gives false for
// different sizes. A false here does not settle inequality: operator== goes on to compare the
// canonical keys.
bool objectsHaveSameKeyBytes(const JSONValue::Object& a, const JSONValue::Object& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

using KeyedMembers = std::vector<std::pair<icu::UnicodeString, const JSONValue*>>;

// The result points at the values inside the object, so the object must outlive it unchanged.
KeyedMembers canonicallyKeyed(const JSONValue::Object& object) {
  KeyedMembers members;
  members.reserve(object.size());
  for (const auto& [key, value] : object) {
    members.emplace_back(isValidUtf8(key) ? canonicalForm(key) : icu::UnicodeString::fromUTF8(key), &value);
  }
  // Byte order and canonical order can differ, so sorting by the canonical form is what lets
  // operator== match the two lists index by index.
  std::sort(members.begin(), members.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  return members;
}

// Tells the destructor which children can lead to deeper nesting; scalars and empty containers
// cannot and are destroyed in place.
bool holdsNonEmptyContainer(const JSONValue& value) {
  if (const auto* array = value.asArray()) return !array->empty();
  if (const auto* object = value.asObject()) return !object->empty();
  return false;
}

}  // namespace

// The base class is initialized before the members, so the message has copied the reason before
// reason_ takes it by move.
JSONParseError::JSONParseError(std::string reason, std::size_t line, std::size_t column)
    : std::runtime_error("invalid JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + reason),
      reason_(std::move(reason)),
      line_(line),
      column_(column) {}

// The reader: strict RFC 8259.

class JSONTextReader {
 public:
  // Keeps a view, not a copy, so the text must stay alive while the reader runs.
  explicit JSONTextReader(std::string_view text) : text_(text) {}

  JSONValue readDocument() {
    skipWhitespace();
    if (pos_ == text_.size()) fail("the text is empty");
    JSONValue value = readValue(0);
    skipWhitespace();
    if (pos_ != text_.size()) fail("unexpected text after the JSON value");
    return value;
  }

 private:
  [[noreturn]] void fail(std::string_view what) const {
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    throw JSONParseError(std::string(what), line, pos_ - lineStart + 1);
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  // A byte order mark is not among these, so a text that starts with one fails in readValue as an
  // unexpected character.
  void skipWhitespace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  // substr stops at the end of the text, so a cut-off "nul" simply compares unequal. What follows
  // the word is left to the caller: in "nullx" the x is refused as text after the value or as a
  // missing comma.
  void expectWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) fail("unexpected character");
    pos_ += word.size();
  }

  // depth is the number of arrays and objects already open around this value, 0 at the top.
  // Leading whitespace must have been skipped by the caller.
  JSONValue readValue(int depth) {
    if (atEnd()) fail("unexpected end of text");
    switch (peek()) {
      case 'n':
        expectWord("null");
        return nullptr;
      case 't':
        expectWord("true");
        return true;
      case 'f':
        expectWord("false");
        return false;
      case '"':
        return readString();
      case '[':
        return readArray(depth + 1);
      case '{':
        return readObject(depth + 1);
      default:
        // A leading '+' or '.' and words such as NaN do not start a number here and end in the
        // error below.
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return readNumber();
        fail("unexpected character");
    }
  }

  // Limits how deep readValue, readArray and readObject call each other, and so how much stack a
  // text can use. The outermost container has depth 1, so kMaxParseDepth levels pass and one more
  // fails. pos_ is still on the opening bracket, which is where the error points.
  void checkDepth(int depth) const {
    if (depth > JSONValue::kMaxParseDepth) {
      fail("arrays and objects nested deeper than " + std::to_string(JSONValue::kMaxParseDepth) + " levels");
    }
  }

  JSONValue readArray(int depth) {
    checkDepth(depth);
    ++pos_;  // [
    JSONValue::Array elements;
    skipWhitespace();
    // The empty array is settled before the loop because each turn of the loop demands a value.
    // That is also what refuses "[1,]": after the comma readValue meets ']' and fails.
    if (!atEnd() && peek() == ']') {
      ++pos_;
      return elements;
    }
    while (true) {
      skipWhitespace();
      elements.push_back(readValue(depth));
      skipWhitespace();
      if (atEnd()) fail("unterminated array");
      if (peek() == ',') {
        ++pos_;
      } else if (peek() == ']') {
        ++pos_;
        return elements;
      } else {
        fail("expected ',' or ']' in array");
      }
    }
  }

  JSONValue readObject(int depth) {
    checkDepth(depth);
    ++pos_;  // {
    JSONValue::Object members;
    skipWhitespace();
    if (!atEnd() && peek() == '}') {
      ++pos_;
      return members;
    }
    while (true) {
      skipWhitespace();
      // Since a key is required on each turn, a comma before '}' ends here too, with the error
      // placed at the bracket.
      if (atEnd() || peek() != '"') fail("expected a string key in object");
      std::string key = readString();
      skipWhitespace();
      if (atEnd() || peek() != ':') fail("expected ':' after object key");
      ++pos_;
      skipWhitespace();
      // A repeated key keeps its later value.
      members.insert_or_assign(std::move(key), readValue(depth));
      skipWhitespace();
      if (atEnd()) fail("unterminated object");
      if (peek() == ',') {
        ++pos_;
      } else if (peek() == '}') {
        ++pos_;
        return members;
      } else {
        fail("expected ',' or '}' in object");
      }
    }
  }

  int hexDigit(char c) const {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads the four hex digits after "\u"; pos_ is at the backslash.
  char32_t readUnicodeEscape() {
    // Six bytes are needed: the backslash, the 'u' and four digits. pos_ moves only after all four
    // are read, so a bad escape is reported at its backslash.
    if (text_.size() - pos_ < 6 || text_[pos_ + 1] != 'u') fail("invalid \\u escape");
    char32_t unit = 0;
    for (size_t i = 2; i < 6; ++i) {
      int digit = hexDigit(text_[pos_ + i]);
      if (digit < 0) fail("invalid \\u escape");
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    pos_ += 6;
    return unit;
  }

  // A string cannot hold half of a surrogate pair, so unpaired surrogate escapes are refused.
  char32_t readEscapedScalar() {
    size_t start = pos_;
    char32_t unit = readUnicodeEscape();
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // readUnicodeEscape has already moved past the escape; going back makes the error point at
      // its start.
      pos_ = start;
      fail("unpaired low surrogate escape");
    }
    // Anything outside the surrogate range is complete as it is. That includes U+0000, so a parsed
    // string can hold NUL bytes.
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (text_.substr(pos_, 2) != "\\u") {
      pos_ = start;
      fail("unpaired high surrogate escape");
    }
    char32_t low = readUnicodeEscape();
    if (low < 0xDC00 || low > 0xDFFF) {
      pos_ = start;
      fail("unpaired high surrogate escape");
    }
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  // Starts with pos_ on the opening quote and ends just past the closing one. Each turn copies a
  // run of plain ASCII in one append, then deals with the single byte that stopped the run.
  std::string readString() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      size_t runStart = pos_;
      while (!atEnd()) {
        auto c = static_cast<unsigned char>(peek());
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      out.append(text_.substr(runStart, pos_ - runStart));
      if (atEnd()) fail("unterminated string");
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) fail("control character in string");
      if (c >= 0x80) {
        size_t length = utf8SequenceLength(text_, pos_);
        if (length == 0) fail("invalid UTF-8 in string");
        // The sequence is copied as written, without normalizing, so writing the string again
        // gives the same bytes.
        out.append(text_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      // A backslash escape.
      if (pos_ + 1 >= text_.size()) fail("unterminated string");
      char escaped = text_[pos_ + 1];
      char simple = 0;
      switch (escaped) {
        case '"':
          simple = '"';
          break;
        case '\\':
          simple = '\\';
          break;
        case '/':
          simple = '/';
          break;
        case 'b':
          simple = '\b';
          break;
        case 'f':
          simple = '\f';
          break;
        case 'n':
          simple = '\n';
          break;
        case 'r':
          simple = '\r';
          break;
        case 't':
          simple = '\t';
          break;
        case 'u':
          appendUtf8(out, readEscapedScalar());
          // readEscapedScalar has already moved pos_ past 6 or 12 bytes, so the shared step of 2
          // after the switch must be skipped.
          continue;
        default:
          // Moves onto the character after the backslash, so the error points at the letter that
          // is not an escape.
          ++pos_;
          fail("invalid escape in string");
      }
      out += simple;
      pos_ += 2;
    }
  }

  bool isDigitAt(size_t i) const { return i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; }

  // Checks the JSON grammar by hand before converting, because std::from_chars is laxer and would
  // take "01" or "1." as well.
  JSONValue readNumber() {
    const size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (!isDigitAt(pos_)) fail("invalid number");
    // Decimal order of magnitude of the first significant digit, for telling an overflow from an
    // underflow when the float conversion gives up.
    long long order = 0;
    // Turns true at the first nonzero digit. From there on, digits after the point no longer
    // affect order.
    bool significant = false;
    if (peek() == '0') {
      ++pos_;
      if (isDigitAt(pos_)) fail("leading zero in number");
    } else {
      significant = true;
      while (isDigitAt(pos_)) {
        ++pos_;
        // order is the power of ten when the number is written as 0.d… with a nonzero first digit:
        // 123 gives 3, and 0.001 gives -2 from its two zeros after the point.
        ++order;
      }
    }
    if (!atEnd() && peek() == '.') {
      ++pos_;
      if (!isDigitAt(pos_)) fail("missing digits after the decimal point");
      while (isDigitAt(pos_)) {
        if (!significant) {
          if (peek() != '0')
            significant = true;
          else
            --order;
        }
        ++pos_;
      }
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      bool negativeExponent = false;
      if (!atEnd() && (peek() == '+' || peek() == '-')) {
        negativeExponent = peek() == '-';
        ++pos_;
      }
      if (!isDigitAt(pos_)) fail("missing digits in exponent");
      long long exponent = 0;
      while (isDigitAt(pos_)) {
        // The cap keeps a very long exponent from overflowing the counter, and it is still far
        // beyond what a double can hold.
        exponent = std::min(exponent * 10 + (peek() - '0'), 1'000'000'000LL);
        ++pos_;
      }
      order += negativeExponent ? -exponent : exponent;
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
      // from_chars reports too large and too small with the same error, and order tells them
      // apart: 1e400 gives 401 and is refused, while 1e-400 gives -399 and becomes zero with its
      // sign kept.
      if (order > 0) {
        pos_ = start;
        fail("number outside the range of a 64-bit float");
      }
      // Too small to represent: it rounds to zero.
      value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != last) {
      pos_ = start;
      fail("invalid number");
    }
    // The spelling is stored beside the double, so "1.50" can be written back unchanged with
    // JSONNumbers::asRead.
    return JSONValue(value, text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  // Byte offset of the next unread byte, and also the position fail reports. Methods that want an
  // error at the start of a token set it back first.
  size_t pos_ = 0;
};

// The writer: strings here, numbers in numberText, the nesting below.

void appendJSONString(std::string& out, std::string_view text, JSONSlashes slashes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Each turn appends the longest run that needs no change, then handles the one byte that ended
  // it.
  for (size_t pos = 0; pos < text.size();) {
    size_t runStart = pos;
    while (pos < text.size()) {
      auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      if (c == '/' && slashes == JSONSlashes::escaped) break;
      ++pos;
    }
    out.append(text.substr(runStart, pos - runStart));
    if (pos == text.size()) break;
    auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      // Only strings built in code can be ill-formed; they are written as U+FFFD so the text
      // stays valid UTF-8.
      size_t length = utf8SequenceLength(text, pos);
      if (length == 0) {
        appendUtf8(out, kReplacementCharacter);
        // Moves on by a single byte, so each stray byte gets its own replacement: ED A0 80 comes
        // out as three U+FFFD.
        ++pos;
      } else {
        out.append(text.substr(pos, length));
        pos += length;
      }
      continue;
    }
    ++pos;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

namespace {

// Iterative, so a deeply nested value built in code cannot exhaust the stack.

class Writer {
 public:
  Writer(bool pretty, JSONSlashes slashes, JSONNumbers numbers)
      : pretty_(pretty), slashes_(slashes), numbers_(numbers) {}

  // False when the value holds a NaN or an infinity.
  bool write(const JSONValue& root) {
    // A scalar root is written whole here and leaves the stack empty, so the loop does not run.
    // For a container, each turn of the loop writes one child or one closing bracket.
    if (!open(root)) return false;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const JSONValue* next = nullptr;
      if (frame.array) {
        if (frame.index == frame.array->size()) {
          close(']');
          continue;
        }
        separate(frame.index++);
        // separate has already been given the old index, so the element to write is one behind the
        // counter.
        next = &(*frame.array)[frame.index - 1];
      } else {
        if (frame.member == frame.object->end()) {
          close('}');
          continue;
        }
        separate(frame.index++);
        appendJSONString(out_, frame.member->first, slashes_);
        out_ += pretty_ ? ": " : ":";
        next = &frame.member->second;
        // The iterator must move on before open() is called, because the frame may no longer be
        // valid afterwards.
        ++frame.member;
      }
      // frame may dangle from here on: open() can grow the stack.
      if (!open(*next)) return false;
    }
    return true;
  }

  // Moves the text out, so it is meant to be called once, after write has returned true; a failed
  // write leaves a partial text behind.
  std::string take() { return std::move(out_); }

 private:
  // One open container. Exactly one of array and object is set; index counts the children started,
  // and member is the next one of an object. The pointers lead into the value being written, which
  // must not change meanwhile.
  struct Frame {
    const JSONValue::Array* array = nullptr;
    const JSONValue::Object* object = nullptr;
    JSONValue::Object::const_iterator member;
    size_t index = 0;
  };

  // Writes a scalar completely, but only the opening bracket of a container, whose children are
  // left to the loop in write.
  bool open(const JSONValue& value) {
    switch (value.kind()) {
      case JSONValue::Kind::boolean:
        out_ += *value.boolValue() ? "true" : "false";
        return true;
      case JSONValue::Kind::number: {
        auto text = value.numberText(numbers_);
        if (!text) return false;
        out_ += *text;
        return true;
      }
      case JSONValue::Kind::string:
        appendJSONString(out_, *value.asString(), slashes_);
        return true;
      case JSONValue::Kind::null:
        out_ += "null";
        return true;
      case JSONValue::Kind::array: {
        const auto* array = value.asArray();
        // Empty containers are closed at once and get no frame, so pretty output shows "[]" with
        // no line break inside.
        if (array->empty()) {
          out_ += "[]";
        } else {
          out_ += '[';
          stack_.push_back(Frame{array, nullptr, {}, 0});
        }
        return true;
      }
      case JSONValue::Kind::object: {
        const auto* object = value.asObject();
        if (object->empty()) {
          out_ += "{}";
        } else {
          out_ += '{';
          stack_.push_back(Frame{nullptr, object, object->begin(), 0});
        }
        return true;
      }
    }
    return false;
  }

  void separate(size_t index) {
    if (index > 0) out_ += ',';
    // The container's own frame is on the stack by now, so members of a top-level object are
    // indented by two spaces.
    newline(stack_.size());
  }

  void close(char bracket) {
    // The frame goes first so that the bracket lines up with the line that opened it, one level
    // left of the children.
    stack_.pop_back();
    newline(stack_.size());
    out_ += bracket;
  }

  void newline(size_t depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(2 * depth, ' ');
  }

  bool pretty_;
  JSONSlashes slashes_;
  JSONNumbers numbers_;
  std::string out_;
  std::vector<Frame> stack_;
};

std::string writeText(const JSONValue& value, bool pretty, JSONSlashes slashes, JSONNumbers numbers) {
  Writer writer(pretty, slashes, numbers);
  // One NaN or infinity at any depth turns the whole text into "null", not just that number.
  if (!writer.write(value)) return "null";
  return writer.take();
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t length = utf8SequenceLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

JSONValue::JSONValue() noexcept : value_(nullptr) {}
JSONValue::JSONValue(std::nullptr_t) noexcept : value_(nullptr) {}
JSONValue::JSONValue(bool value) noexcept : value_(value) {}
JSONValue::JSONValue(int value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
JSONValue::JSONValue(long value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
// The value is held as a double, so integers beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992. The empty spelling makes numberText format the double.
JSONValue::JSONValue(long long value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
JSONValue::JSONValue(unsigned value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
JSONValue::JSONValue(unsigned long value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
JSONValue::JSONValue(unsigned long long value) noexcept : value_(Number{static_cast<double>(value), {}}) {}
JSONValue::JSONValue(double value) noexcept : value_(Number{value, {}}) {}
// The text is not checked against the value, yet asRead writes it out as it stands, so the caller
// must pass a spelling of that same number.
JSONValue::JSONValue(double value, std::string_view text) : value_(Number{value, std::string(text)}) {}
// The pointer must not be null, as std::string cannot be built from one.
JSONValue::JSONValue(const char* text) : value_(std::string(text)) {}
JSONValue::JSONValue(std::string text) : value_(std::move(text)) {}
JSONValue::JSONValue(std::string_view text) : value_(std::string(text)) {}
JSONValue::JSONValue(Array elements) : value_(std::move(elements)) {}
JSONValue::JSONValue(Object members) : value_(std::move(members)) {}

JSONValue::~JSONValue() {
  // Children that hold containers are moved out and destroyed one at a time, each after its own
  // children were moved out, so destruction never recurses more than one level.
  std::vector<JSONValue> pending;
  auto detachChildren = [&pending](JSONValue& value) {
    if (auto* array = std::get_if<Array>(&value.value_)) {
      for (auto& element : *array) {
        if (holdsNonEmptyContainer(element)) pending.push_back(std::move(element));
      }
    } else if (auto* object = std::get_if<Object>(&value.value_)) {
      for (auto& member : *object) {
        if (holdsNonEmptyContainer(member.second)) pending.push_back(std::move(member.second));
      }
    }
  };
  detachChildren(*this);
  while (!pending.empty()) {
    // Taken out of the list before its children are detached, because detachChildren appends to
    // the same vector and could move its storage. When next is destroyed at the end of the turn,
    // its deeper children are already gone.
    JSONValue next = std::move(pending.back());
    pending.pop_back();
    detachChildren(next);
  }
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) { return Array(elements); }

JSONValue JSONValue::object(std::initializer_list<std::pair<std::string, JSONValue>> members) {
  Object object;
  // Later pairs win over earlier ones with the same key, as they do when parsing. An initializer
  // list gives const access, so keys and values are copied.
  for (const auto& [key, value] : members) object.insert_or_assign(key, value);
  return object;
}

// Relies on the enumerators of Kind standing in the same order as the alternatives of the variant;
// changing one order without the other would mislabel every value.
JSONValue::Kind JSONValue::kind() const noexcept { return static_cast<Kind>(value_.index()); }

std::optional<std::string> JSONValue::stringValue() const {
  if (const auto* text = asString()) return *text;
  return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const noexcept {
  if (const auto* number = std::get_if<Number>(&value_)) return number->value;
  return std::nullopt;
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<int64_t> JSONValue::intValue() const noexcept {
  auto number = doubleValue();
  // 2^63 is exactly representable; every double below it and at or above -2^63 truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // Converting a double outside the range would be undefined behavior.
  if (!number || !(*number >= -kLimit && *number < kLimit)) return std::nullopt;
  return static_cast<int64_t>(*number);
}

std::optional<std::string> JSONValue::numberText(JSONNumbers numbers) const {
  const auto* number = std::get_if<Number>(&value_);
  if (!number) return std::nullopt;
  if (numbers == JSONNumbers::asRead && !number->text.empty()) return number->text;
  const double x = number->value;
  // Comes after the stored spelling has had its chance, so only a number about to be formatted is
  // refused.
  if (!std::isfinite(x)) return std::nullopt;
  char buffer[32];
  std::to_chars_result result;
  // Whole numbers below 1e15 go through int64_t to get plain digits; the double overload picks the
  // shorter form and would write 100000 as 1e+05.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(x));  // -0 becomes 0
  } else {
    // Without a precision, to_chars gives the shortest text that reads back as the same double, at
    // most 24 characters, so the buffer is large enough.
    result = std::to_chars(buffer, buffer + sizeof buffer, x);
  }
  return std::string(buffer, result.ptr);
}

std::optional<bool> JSONValue::boolValue() const noexcept {
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag;
  return std::nullopt;
}

std::optional<JSONValue::Array> JSONValue::arrayValue() const {
  if (const auto* elements = asArray()) return *elements;
  return std::nullopt;
}

std::optional<JSONValue::Object> JSONValue::objectValue() const {
  if (const auto* members = asObject()) return *members;
  return std::nullopt;
}

// These three return a pointer into the value itself, or null for another kind. It is valid only
// while the value lives and is not changed; stringValue, arrayValue and objectValue return copies
// instead.
const std::string* JSONValue::asString() const noexcept { return std::get_if<std::string>(&value_); }
const JSONValue::Array* JSONValue::asArray() const noexcept { return std::get_if<Array>(&value_); }
const JSONValue::Object* JSONValue::asObject() const noexcept { return std::get_if<Object>(&value_); }

// Gives nullopt both for a missing member and for a value that is no object, while a member
// holding JSON null comes back as a null value. The member is copied with everything below it.
std::optional<JSONValue> JSONValue::operator[](std::string_view key) const {
  const auto* members = asObject();
  if (!members) return std::nullopt;
  auto found = members->find(key);
  if (found == members->end()) return std::nullopt;
  return found->second;
}

// The result owns its strings and number spellings, so the text may be released once this returns.
JSONValue JSONValue::parse(std::string_view text) { return JSONTextReader(text).readDocument(); }

// Strings have their line breaks escaped, so the result is one line. Numbers are reformatted from
// the double: a parsed 1.50 comes out as 1.5.
std::string JSONValue::jsonLine(JSONSlashes slashes) const {
  return writeText(*this, false, slashes, JSONNumbers::normalized);
}

// Indents by two spaces per level and adds no line break at the end.
std::string JSONValue::prettyJSON(JSONNumbers numbers) const {
  return writeText(*this, true, JSONSlashes::plain, numbers);
}

bool operator==(const JSONValue& a, const JSONValue& b) {
  // Iterative, like the writer, so deep values built in code compare without deep recursion.
  std::vector<std::pair<const JSONValue*, const JSONValue*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case JSONValue::Kind::boolean:
        if (*x->boolValue() != *y->boolValue()) return false;
        break;
      case JSONValue::Kind::number:
        // Compares the doubles and ignores the spelling: 1.0 equals 1e0, and 0 equals -0. A NaN
        // makes a value unequal even to itself.
        if (*x->doubleValue() != *y->doubleValue()) return false;
        break;
      case JSONValue::Kind::string:
        if (!canonicallyEqual(*x->asString(), *y->asString())) return false;
        break;
      case JSONValue::Kind::null:
        break;
      case JSONValue::Kind::array: {
        const auto& xs = *x->asArray();
        const auto& ys = *y->asArray();
        if (xs.size() != ys.size()) return false;
        // Queues pointers, not copies. The order of checking does not matter, since one unequal
        // pair decides the result.
        for (size_t i = 0; i < xs.size(); ++i) pending.emplace_back(&xs[i], &ys[i]);
        break;
      }
      case JSONValue::Kind::object: {
        const auto& xs = *x->asObject();
        const auto& ys = *y->asObject();
        if (xs.size() != ys.size()) return false;
        // With identical keys in the same order the members pair up directly, which avoids
        // normalizing and sorting them.
        if (objectsHaveSameKeyBytes(xs, ys)) {
          for (auto i = xs.begin(), j = ys.begin(); i != xs.end(); ++i, ++j) {
            pending.emplace_back(&i->second, &j->second);
          }
          break;
        }
        // Keys may still be canonically equivalent spellings of each other.
        KeyedMembers xk = canonicallyKeyed(xs);
        KeyedMembers yk = canonicallyKeyed(ys);
        for (size_t i = 0; i < xk.size(); ++i) {
          // The sizes were found equal above, so the same index is valid in both lists, and the
          // first key without a counterpart ends the comparison.
          if (xk[i].first != yk[i].first) return false;
          pending.emplace_back(xk[i].second, yk[i].second);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace solvane
