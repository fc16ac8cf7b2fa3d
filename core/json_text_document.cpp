#include "core/json_text_document.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace solvane {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isHorizontalSpace(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void failAt(std::string_view text, std::size_t offset, std::string_view reason) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  throw JSONParseError(std::string(reason), line, offset - lineStart + 1);
}

// The end of the string that starts at `at` (its opening quote); the text's end when it is not closed.
std::size_t stringEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Comments replaced by spaces, their line breaks kept. Throws for a comment the dialect refuses or one
// that is not closed.
std::string blankComments(std::string_view text, bool allowed) {
  std::string blank(text);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      i = stringEnd(text, i);
      continue;
    }
    if (text[i] != '/' || i + 1 >= text.size() || (text[i + 1] != '/' && text[i + 1] != '*')) {
      ++i;
      continue;
    }
    if (!allowed) failAt(text, i, JSONTextDocument::kCommentReason);
    std::size_t end;
    if (text[i + 1] == '/') {
      end = std::min(text.find('\n', i), text.size());
    } else {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) failAt(text, i, "a comment that is not closed");
      end = close + 2;
    }
    for (std::size_t k = i; k < end; ++k) {
      if (blank[k] != '\n' && blank[k] != '\r') blank[k] = ' ';
    }
    i = end;
  }
  return blank;
}

// The first offset at or after `at` that is not white space, or the text's size.
std::size_t nextSignificant(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// The last offset before `at` that is not white space; none when there is none.
std::optional<std::size_t> previousSignificant(std::string_view text, std::size_t at) {
  while (at > 0) {
    --at;
    if (!isSpace(text[at])) return at;
  }
  return std::nullopt;
}

// Commas before "}" or "]" that follow a value, blanked; throws when the dialect refuses them. A comma
// after "[", "{" or another comma is left for the reader to refuse.
std::string blankTrailingCommas(std::string_view blank, std::string_view original, bool allowed) {
  std::string strict(blank);
  for (std::size_t i = 0; i < blank.size();) {
    if (blank[i] == '"') {
      i = stringEnd(blank, i);
      continue;
    }
    if (blank[i] == ',') {
      std::size_t next = nextSignificant(blank, i + 1);
      std::optional<std::size_t> before = previousSignificant(blank, i);
      const bool closes = next < blank.size() && (blank[next] == '}' || blank[next] == ']');
      const bool afterValue =
          before && blank[*before] != '[' && blank[*before] != '{' && blank[*before] != ',';
      if (closes && afterValue) {
        if (!allowed) failAt(original, i, JSONTextDocument::kTrailingCommaReason);
        strict[i] = ' ';
      }
    }
    ++i;
  }
  return strict;
}

struct Member {
  std::string key;
  std::size_t keyStart = 0;
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

struct ObjectSpan {
  std::size_t open = 0;   // the "{"
  std::size_t close = 0;  // the "}"
  std::vector<Member> members;
};

// Offsets in strict JSON that the reader has accepted, so every step may take the form for granted.
class Layout {
 public:
  explicit Layout(std::string_view strict) : text_(strict) {}

  std::size_t valueEnd(std::size_t at) const {
    if (text_[at] == '"') return stringEnd(text_, at);
    if (text_[at] == '{' || text_[at] == '[') {
      int depth = 0;
      for (std::size_t i = at; i < text_.size();) {
        const char c = text_[i];
        if (c == '"') {
          i = stringEnd(text_, i);
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return i + 1;
        ++i;
      }
      return text_.size();
    }
    std::size_t end = at;
    while (end < text_.size() && !isSpace(text_[end]) && text_[end] != ',' && text_[end] != '}' &&
           text_[end] != ']') {
      ++end;
    }
    return end;
  }

  ObjectSpan object(std::size_t open) const {
    ObjectSpan span{.open = open};
    std::size_t at = nextSignificant(text_, open + 1);
    while (text_[at] != '}') {
      if (text_[at] == ',') at = nextSignificant(text_, at + 1);
      if (text_[at] == '}') break;
      Member member;
      member.keyStart = at;
      const std::size_t keyEnd = stringEnd(text_, at);
      member.key = *JSONValue::parse(text_.substr(at, keyEnd - at)).stringValue();
      member.valueStart = nextSignificant(text_, nextSignificant(text_, keyEnd) + 1);  // past the ":"
      member.valueEnd = valueEnd(member.valueStart);
      at = nextSignificant(text_, member.valueEnd);
      span.members.push_back(std::move(member));
    }
    span.close = at;
    return span;
  }

  // An array as an object without keys: each element a member whose key starts where its value does.
  ObjectSpan array(std::size_t open) const {
    ObjectSpan span{.open = open};
    std::size_t at = nextSignificant(text_, open + 1);
    while (text_[at] != ']') {
      if (text_[at] == ',') at = nextSignificant(text_, at + 1);
      if (text_[at] == ']') break;
      Member element{.keyStart = at, .valueStart = at, .valueEnd = valueEnd(at)};
      at = nextSignificant(text_, element.valueEnd);
      span.members.push_back(std::move(element));
    }
    span.close = at;
    return span;
  }

 private:
  std::string_view text_;
};

const Member* lastNamed(const ObjectSpan& object, std::string_view name) {
  for (auto it = object.members.rbegin(); it != object.members.rend(); ++it) {
    if (it->key == name) return &*it;
  }
  return nullptr;
}

}  // namespace

JSONTextDocument::JSONTextDocument(std::string text, JSONDialect dialect)
    : text_(std::move(text)), dialect_(dialect) {
  blank_ = blankComments(text_, dialect_.comments);
  strict_ = blankTrailingCommas(blank_, text_, dialect_.trailingCommas);
  value_ = JSONValue::parse(strict_);
}

namespace {

// What the edits need to know of the text's layout.
class TextLayout {
 public:
  TextLayout(std::string_view text, std::string_view blank) : text_(text), blank_(blank) {
    newline_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  }

  const std::string& newline() const { return newline_; }

  std::size_t lineStart(std::size_t at) const {
    std::size_t start = text_.rfind('\n', at == 0 ? 0 : at - 1);
    return at == 0 || start == std::string_view::npos ? 0 : start + 1;
  }
  // Where the line holding `at` ends: its line break ("\r\n" or "\n"), or the text's end.
  std::size_t lineEnd(std::size_t at) const {
    std::size_t end = std::min(text_.find('\n', at), text_.size());
    if (end > at && end < text_.size() && text_[end - 1] == '\r') --end;
    return end;
  }
  // The spaces and tabs that begin the line holding `at`.
  std::string indentOf(std::size_t at) const {
    std::size_t start = lineStart(at);
    std::size_t end = start;
    while (end < text_.size() && isHorizontalSpace(text_[end])) ++end;
    return std::string(text_.substr(start, end - start));
  }
  bool firstOnItsLine(std::size_t at) const { return onlyHorizontalSpace(lineStart(at), at); }
  // Only spaces and tabs in the text from `from` to `to`: no comment, no line break.
  bool onlyHorizontalSpace(std::size_t from, std::size_t to) const {
    return std::all_of(text_.begin() + from, text_.begin() + to, isHorizontalSpace);
  }
  bool onlySpace(std::size_t from, std::size_t to) const {
    return std::all_of(text_.begin() + from, text_.begin() + to, isSpace);
  }
  // Only white space and comments from `at` to the end of its line.
  bool restOfLineIsBlank(std::size_t at) const {
    for (std::size_t i = at; i < blank_.size() && blank_[i] != '\n'; ++i) {
      if (!isSpace(blank_[i])) return false;
    }
    return true;
  }
  bool hasLineBreak(std::size_t from, std::size_t to) const {
    return text_.substr(from, to - from).find('\n') != std::string_view::npos;
  }
  // The length of the line break that ends just before `lineStart`.
  std::size_t breakBefore(std::size_t lineStart) const {
    if (lineStart >= 2 && text_.substr(lineStart - 2, 2) == "\r\n") return 2;
    return lineStart >= 1 && text_[lineStart - 1] == '\n' ? 1 : 0;
  }

  // One step of indentation: what the object's members add to its own line's indentation, else the
  // smallest indentation of the text, else two spaces.
  std::string unitFor(const ObjectSpan& object) const {
    const std::string outer = indentOf(object.open);
    if (!object.members.empty() && firstOnItsLine(object.members.back().keyStart)) {
      const std::string inner = indentOf(object.members.back().keyStart);
      if (inner.size() > outer.size() && inner.starts_with(outer)) return inner.substr(outer.size());
    }
    std::string smallest;
    for (std::size_t start = 0; start < text_.size();) {
      std::size_t end = start;
      while (end < text_.size() && isHorizontalSpace(text_[end])) ++end;
      if (end > start && end < text_.size() && !isSpace(text_[end]) &&
          (smallest.empty() || end - start < smallest.size())) {
        smallest = std::string(text_.substr(start, end - start));
      }
      std::size_t next = text_.find('\n', start);
      if (next == std::string_view::npos) break;
      start = next + 1;
    }
    if (smallest.empty()) return "  ";
    return smallest.front() == '\t' ? "\t" : smallest;
  }

 private:
  std::string_view text_;
  std::string_view blank_;
  std::string newline_;
};

// The value over several lines in the writer's layout, re-indented: each line after the first begins
// with `indent` and one `unit` per level.
std::string renderIndented(const JSONValue& value, const std::string& indent, const std::string& unit,
                           const std::string& newline) {
  const std::string pretty = value.prettyJSON();
  std::string out;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = std::min(pretty.find('\n', start), pretty.size());
    std::string_view line(pretty.data() + start, end - start);
    if (!first) {
      std::size_t spaces = 0;
      while (spaces < line.size() && line[spaces] == ' ') ++spaces;
      out += newline;
      out += indent;
      for (std::size_t level = 0; level < spaces / 2; ++level) out += unit;
      line.remove_prefix(spaces);
    }
    out += line;
    if (end == pretty.size()) break;
    start = end + 1;
  }
  return out;
}

// The value on one line, with a space after each ":" and ",".
std::string renderInline(const JSONValue& value) {
  const std::string line = value.jsonLine();
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '"') {
      std::size_t end = stringEnd(line, i);
      out.append(line, i, end - i);
      i = end;
      continue;
    }
    out += line[i];
    if (line[i] == ':' || line[i] == ',') out += ' ';
    ++i;
  }
  return out;
}

std::string keyText(std::string_view name) {
  std::string key;
  appendJSONString(key, name);
  return key;
}

}  // namespace

void JSONTextDocument::apply(std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  std::string text = text_;
  for (const Edit& edit : edits) text.replace(edit.at, edit.length, edit.replacement);
  *this = JSONTextDocument(std::move(text), dialect_);
}

namespace {

// The text edits that give `object` the member `key` after its last one, in the object's layout; none
// for `key` adds an element to an array.
std::vector<JSONTextDocument::Edit> insertion(const ObjectSpan& object, std::optional<std::string_view> key,
                                              const JSONValue& value, const TextLayout& lines,
                                              std::string_view blank) {
  const std::string prefix = key ? keyText(*key) + ": " : std::string();
  const std::string& newline = lines.newline();
  const std::string unit = lines.unitFor(object);
  const std::string outer = lines.indentOf(object.open);
  if (object.members.empty()) {
    const std::string indent = outer + unit;
    const std::string member = prefix + renderIndented(value, indent, unit, newline);
    if (lines.onlyHorizontalSpace(object.open + 1, object.close)) {
      return {{object.open + 1, object.close - object.open - 1, newline + indent + member + newline + outer}};
    }
    const std::size_t end = lines.lineEnd(object.open);
    if (end < object.close) return {{end, 0, newline + indent + member}};
    return {{object.open + 1, 0, newline + indent + member + newline + outer}};
  }

  const Member& last = object.members.back();
  const std::size_t after = nextSignificant(blank, last.valueEnd);
  const bool trailingComma = blank[after] == ',';
  if (!lines.hasLineBreak(object.open, object.close)) {
    const std::string member = prefix + renderInline(value);
    if (trailingComma) return {{after + 1, 0, " " + member + ","}};
    return {{last.valueEnd, 0, ", " + member}};
  }

  const std::string indent =
      lines.firstOnItsLine(last.keyStart) ? lines.indentOf(last.keyStart) : outer + unit;
  const std::string member = prefix + renderIndented(value, indent, unit, newline);
  if (trailingComma) {
    // The file ends its members with commas: so does the new one, on a line of its own.
    std::size_t at = after + 1;
    if (lines.restOfLineIsBlank(at)) at = lines.lineEnd(at);
    return {{at, 0, newline + indent + member + ","}};
  }
  // A comment after the last member stays on its line, after the comma that member now needs.
  const std::size_t end = lines.lineEnd(last.valueEnd);
  if (lines.restOfLineIsBlank(last.valueEnd) && !lines.onlyHorizontalSpace(last.valueEnd, end)) {
    return {{last.valueEnd, 0, ","}, {end, 0, newline + indent + member}};
  }
  return {{last.valueEnd, 0, "," + newline + indent + member}};
}

}  // namespace

void JSONTextDocument::setMember(const std::vector<std::string>& parents, std::string_view name,
                                 const JSONValue& value) {
  const Layout layout(strict_);
  const TextLayout lines(text_, blank_);
  const std::size_t top = nextSignificant(strict_, 0);
  if (top >= strict_.size() || strict_[top] != '{') throw std::logic_error("the top level is not an object");
  ObjectSpan object = layout.object(top);

  // The value of the object at `depth` below the top, holding the rest of the way: {"<parent>": ...
  // {"<name>": value}}.
  auto below = [&](std::size_t depth) {
    JSONValue nested(JSONValue::Object{{std::string(name), value}});
    for (std::size_t i = parents.size(); i-- > depth;)
      nested = JSONValue(JSONValue::Object{{parents[i], nested}});
    return nested;
  };
  std::string_view key = name;
  JSONValue wanted = value;
  for (std::size_t depth = 0; depth < parents.size(); ++depth) {
    const Member* parent = lastNamed(object, parents[depth]);
    if (parent == nullptr || strict_[parent->valueStart] != '{') {
      key = parents[depth];
      wanted = below(depth + 1);
      break;
    }
    object = layout.object(parent->valueStart);
  }

  if (const Member* existing = lastNamed(object, key)) {
    const bool multiline = lines.hasLineBreak(object.open, object.close);
    const std::string indent = lines.firstOnItsLine(existing->keyStart) ? lines.indentOf(existing->keyStart)
                                                                        : lines.indentOf(object.open);
    std::string text = multiline ? renderIndented(wanted, indent, lines.unitFor(object), lines.newline())
                                 : renderInline(wanted);
    apply({{existing->valueStart, existing->valueEnd - existing->valueStart, std::move(text)}});
    return;
  }
  apply(insertion(object, key, wanted, lines, blank_));
}

namespace {

// The text edits that take `member` out of `object` with its comma and, when it had lines of its own,
// those lines.
std::vector<JSONTextDocument::Edit> removal(const ObjectSpan& object, const Member& member,
                                            const TextLayout& lines, std::string_view text,
                                            std::string_view blank) {
  const bool first = &member == &object.members.front();
  std::vector<JSONTextDocument::Edit> edits;
  std::size_t start = member.keyStart;
  std::size_t end = member.valueEnd;
  bool mergedComma = false;
  const std::size_t after = nextSignificant(blank, end);
  if (blank[after] == ',') {
    // Its own comma goes with it.
    if (lines.onlySpace(end, after)) {
      end = after + 1;
    } else {
      edits.push_back({after, 1, ""});
    }
  } else if (!first) {
    // The last member: the comma before it goes, so none is left trailing where the file had none.
    const std::size_t comma = *previousSignificant(blank, start);
    if (lines.onlySpace(comma + 1, start)) {
      start = comma;
      mergedComma = true;
    } else {
      edits.push_back({comma, 1, ""});
    }
  }
  if (!mergedComma) {
    const std::size_t lineStart = lines.lineStart(start);
    const std::size_t lineEnd = lines.lineEnd(end);
    if (lines.onlyHorizontalSpace(lineStart, start) && lines.onlyHorizontalSpace(end, lineEnd) &&
        lines.breakBefore(lineStart) > 0) {
      // The member had its lines to itself: they go, with the line break before them.
      start = lineStart - lines.breakBefore(lineStart);
      end = lineEnd;
    } else if (start > 0 && isHorizontalSpace(text[start - 1])) {
      while (start > 0 && isHorizontalSpace(text[start - 1])) --start;
    } else {
      while (end < text.size() && isHorizontalSpace(text[end])) ++end;
    }
  }
  edits.push_back({start, end - start, ""});
  return edits;
}

}  // namespace

void JSONTextDocument::closeUpEmptied(std::size_t open) {
  // An object or array emptied down to a line break and indentation closes up again, as it was before
  // a member was added to it.
  const std::size_t close = Layout(strict_).valueEnd(open) - 1;
  const std::string_view inside(text_.data() + open + 1, close - open - 1);
  const std::size_t breakLength = inside.starts_with("\r\n") ? 2 : inside.starts_with("\n") ? 1 : 0;
  if (breakLength > 0 && std::all_of(inside.begin() + static_cast<std::ptrdiff_t>(breakLength), inside.end(),
                                     isHorizontalSpace)) {
    apply({{open + 1, inside.size(), ""}});
  }
}

bool JSONTextDocument::removeMember(const std::vector<std::string>& parents, std::string_view name) {
  const Layout layout(strict_);
  const TextLayout lines(text_, blank_);
  const std::size_t top = nextSignificant(strict_, 0);
  if (top >= strict_.size() || strict_[top] != '{') return false;
  ObjectSpan object = layout.object(top);
  for (const std::string& parentName : parents) {
    const Member* parent = lastNamed(object, parentName);
    if (parent == nullptr || strict_[parent->valueStart] != '{') return false;
    object = layout.object(parent->valueStart);
  }
  const Member* member = lastNamed(object, name);
  if (member == nullptr) return false;
  const std::size_t open = object.open;
  apply(removal(object, *member, lines, text_, blank_));
  closeUpEmptied(open);
  return true;
}

std::optional<std::size_t> JSONTextDocument::arrayAt(const std::vector<std::string>& parents,
                                                     std::string_view name) const {
  const Layout layout(strict_);
  const std::size_t top = nextSignificant(strict_, 0);
  if (top >= strict_.size() || strict_[top] != '{') throw std::logic_error("the top level is not an object");
  ObjectSpan object = layout.object(top);
  for (const std::string& parentName : parents) {
    const Member* parent = lastNamed(object, parentName);
    if (parent == nullptr || strict_[parent->valueStart] != '{') return std::nullopt;
    object = layout.object(parent->valueStart);
  }
  const Member* member = lastNamed(object, name);
  if (member == nullptr) return std::nullopt;
  if (strict_[member->valueStart] != '[') throw std::logic_error("the member is not an array");
  return member->valueStart;
}

void JSONTextDocument::appendElement(const std::vector<std::string>& parents, std::string_view name,
                                     const JSONValue& value) {
  const std::optional<std::size_t> open = arrayAt(parents, name);
  if (!open) {
    setMember(parents, name, JSONValue(JSONValue::Array{value}));
    return;
  }
  const TextLayout lines(text_, blank_);
  apply(insertion(Layout(strict_).array(*open), std::nullopt, value, lines, blank_));
}

bool JSONTextDocument::removeElement(const std::vector<std::string>& parents, std::string_view name,
                                     std::size_t index) {
  std::optional<std::size_t> open;
  try {
    open = arrayAt(parents, name);
  } catch (const std::logic_error&) {
    return false;
  }
  if (!open) return false;
  const ObjectSpan array = Layout(strict_).array(*open);
  if (index >= array.members.size()) return false;
  const TextLayout lines(text_, blank_);
  apply(removal(array, array.members[index], lines, text_, blank_));
  closeUpEmptied(*open);
  return true;
}

}  // namespace solvane
