// JSONTextDocument: a JSON file of someone else's (an AI client's settings), kept as the text its owner
// wrote and edited in place. Setting or removing one member changes only that member's bytes and a
// comma or line break beside it; every comment, space, comma and number elsewhere stays byte for byte,
// and removing a member that setMember added gives back the text as it was before.
//
// Many editors' files are "JSON with comments": // and /* */ comments and a comma before a closing
// bracket. The dialect says which of those the file's reader accepts; anything else is an error that
// names its line and column.
#ifndef SOLVANE_CORE_JSON_TEXT_DOCUMENT_H_
#define SOLVANE_CORE_JSON_TEXT_DOCUMENT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace solvane {

struct JSONDialect {
  bool comments = false;        // "// ..." to the end of the line and "/* ... */"
  bool trailingCommas = false;  // "," before "}" or "]"

  static JSONDialect strict() { return {}; }
  static JSONDialect withComments() { return {.comments = true, .trailingCommas = true}; }

  friend bool operator==(const JSONDialect&, const JSONDialect&) = default;
};

class JSONTextDocument {
 public:
  // The reasons of the errors for what the dialect does not accept.
  static constexpr std::string_view kCommentReason = "a comment";
  static constexpr std::string_view kTrailingCommaReason = "a comma before a closing bracket";

  // Throws JSONParseError with the line and column of the first fault; a comment or trailing comma the
  // dialect does not accept is one, with kCommentReason or kTrailingCommaReason as its reason.
  JSONTextDocument(std::string text, JSONDialect dialect);

  const std::string& text() const { return text_; }
  // The document's value, comments left out.
  const JSONValue& value() const { return value_; }

  // Sets the member `name` of the object that `parents` (member names, from the top-level object) lead
  // to: a member of that name has its value replaced; otherwise the member is added after the last one,
  // in the object's layout (indented on a line of its own, or on the same line). Objects missing on the
  // way are added, and a value on the way that is not an object is replaced. Throws std::logic_error
  // when the top level is not an object.
  void setMember(const std::vector<std::string>& parents, std::string_view name, const JSONValue& value);
  // Removes the member (the last one, should the name appear twice), its comma and, when it had lines
  // of its own, those lines; an object left with only a line break and indentation becomes "{}". False,
  // with nothing changed, when there is no such member.
  bool removeMember(const std::vector<std::string>& parents, std::string_view name);

  // Adds `value` after the last element of the array that is the member `name` of the object `parents`
  // lead to, in the array's layout; a missing member becomes a one-element array (as setMember adds
  // it). Throws std::logic_error when that member is there but no array, or the top level is not an
  // object.
  void appendElement(const std::vector<std::string>& parents, std::string_view name, const JSONValue& value);
  // Removes element `index` of that array, its comma and, when it had lines of its own, those lines;
  // an array left with only a line break and indentation becomes "[]". False, with nothing changed,
  // when there is no such element.
  bool removeElement(const std::vector<std::string>& parents, std::string_view name, std::size_t index);

  // Bytes of the text replaced.
  struct Edit {
    std::size_t at;
    std::size_t length;
    std::string replacement;
  };

 private:
  // Applies edits that do not overlap and reads the new text again.
  void apply(std::vector<Edit> edits);
  // Closes up the object or array opening at `open` when only a line break and indentation are left.
  void closeUpEmptied(std::size_t open);
  // Where the array that is the member `name` of the object `parents` lead to opens; none when a parent
  // or the member is missing. Throws std::logic_error for a member that is no array.
  std::optional<std::size_t> arrayAt(const std::vector<std::string>& parents, std::string_view name) const;

  std::string text_;
  JSONDialect dialect_;
  // The text with comments blanked out: the same length and line breaks, every comma kept.
  std::string blank_;
  // That text with the trailing commas blanked out too: strict JSON at the same offsets.
  std::string strict_;
  JSONValue value_;
};

}  // namespace solvane

#endif  // SOLVANE_CORE_JSON_TEXT_DOCUMENT_H_
