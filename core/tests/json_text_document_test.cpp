#include "core/json_text_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

const JSONValue kEntry = JSONValue::object({{"command", "/opt/s"}, {"args", JSONValue::array({"mcp"})}});

// Each layout gets the member where a person would have put it, and removing it gives back the bytes.
TEST(JSONTextDocumentTest, AMemberIsAddedInTheObjectsLayoutAndRemovedToTheSameBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string added;    // the text with "s": kEntry under "servers"
    std::string removed;  // after removing it again, when not the text itself
  };
  const std::vector<Case> cases{
      {.name = "indented, no trailing comma",
       .text = "{\n  \"servers\": {\n    \"a\": 1\n  }\n}\n",
       .added =
           "{\n  \"servers\": {\n    \"a\": 1,\n    \"s\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
           "      \"command\": \"/opt/s\"\n    }\n  }\n}\n"},
      {.name = "tabs and a trailing comma",
       .text = "{\n\t\"servers\": {\n\t\t\"a\": 1,\n\t},\n}",
       .added =
           "{\n\t\"servers\": {\n\t\t\"a\": 1,\n\t\t\"s\": {\n\t\t\t\"args\": [\n\t\t\t\t\"mcp\"\n\t\t\t],\n"
           "\t\t\t\"command\": \"/opt/s\"\n\t\t},\n\t},\n}"},
      {.name = "a comment after the last member",
       .text = "{\n  \"servers\": {\n    \"a\": 1 // the first\n  }\n}",
       .added =
           "{\n  \"servers\": {\n    \"a\": 1, // the first\n    \"s\": {\n      \"args\": [\n        \"mcp\"\n"
           "      ],\n      \"command\": \"/opt/s\"\n    }\n  }\n}"},
      {.name = "on one line",
       .text = "{\"servers\": {\"a\": 1}}",
       .added = "{\"servers\": {\"a\": 1, \"s\": {\"args\": [\"mcp\"], \"command\": \"/opt/s\"}}}"},
      {.name = "on one line with a trailing comma",
       .text = "{\"servers\": {\"a\": 1,}}",
       .added = "{\"servers\": {\"a\": 1, \"s\": {\"args\": [\"mcp\"], \"command\": \"/opt/s\"},}}"},
      {.name = "an empty object",
       .text = "{\n  \"servers\": {},\n  \"x\": 2\n}",
       .added = "{\n  \"servers\": {\n    \"s\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
                "      \"command\": \"/opt/s\"\n    }\n  },\n  \"x\": 2\n}"},
      {.name = "Windows line breaks",
       .text = "{\r\n  \"servers\": {\r\n    \"a\": 1\r\n  }\r\n}\r\n",
       .added =
           "{\r\n  \"servers\": {\r\n    \"a\": 1,\r\n    \"s\": {\r\n      \"args\": [\r\n        \"mcp\"\r\n"
           "      ],\r\n      \"command\": \"/opt/s\"\r\n    }\r\n  }\r\n}\r\n"},
      {.name = "no servers object yet",
       .text = "{\n    \"theme\": 1.50 /* kept */\n}",
       .added =
           "{\n    \"theme\": 1.50, /* kept */\n    \"servers\": {\n        \"s\": {\n            \"args\": [\n"
           "                \"mcp\"\n            ],\n            \"command\": \"/opt/s\"\n        }\n    }\n}",
       // The object made for the member stays, empty.
       .removed = "{\n    \"theme\": 1.50, /* kept */\n    \"servers\": {}\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JSONTextDocument document(c.text, JSONDialect::withComments());
    document.setMember({"servers"}, "s", kEntry);
    EXPECT_EQ(document.text(), c.added);
    EXPECT_EQ((*document.value()["servers"])["s"], kEntry);
    EXPECT_TRUE(document.removeMember({"servers"}, "s"));
    EXPECT_EQ(document.text(), c.removed.empty() ? c.text : c.removed);
    EXPECT_FALSE(document.removeMember({"servers"}, "s"));
  }
}

// Members written by hand anywhere in an object: each goes with its own comma and lines, whatever
// stands around it.
TEST(JSONTextDocumentTest, RemovingAMemberTakesItsCommaAndItsLines) {
  struct Case {
    std::string text;
    std::string removed;
  };
  const std::vector<Case> cases{
      {"{\"s\": 1, \"b\": 2}", "{\"b\": 2}"},
      {"{ \"s\": 1, \"b\": 2 }", "{ \"b\": 2 }"},
      {"{\"a\": 1, \"s\": 1, \"b\": 2}", "{\"a\": 1, \"b\": 2}"},
      {"{\"a\": 1, \"s\": 1}", "{\"a\": 1}"},
      {"{\"s\": {}}", "{}"},
      {"{\n  \"s\": 1,\n  // b is next\n  \"b\": 2\n}", "{\n  // b is next\n  \"b\": 2\n}"},
      {"{\n  \"a\": 1, // a\n  \"s\": {\n    \"x\": [1, 2]\n  }\n}", "{\n  \"a\": 1 // a\n}"},
      {"{\n  \"a\": 1,\n  \"s\": 1,\n}", "{\n  \"a\": 1,\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JSONTextDocument document(c.text, JSONDialect::withComments());
    EXPECT_TRUE(document.removeMember({}, "s"));
    EXPECT_EQ(document.text(), c.removed);
  }
}

TEST(JSONTextDocumentTest, SettingAnExistingMemberOrAValueInTheWayReplacesOnlyThatValue) {
  JSONTextDocument replaced("{\n  // mine\n  \"servers\": {\n    \"s\": {\"old\": true} /* x */\n  }\n}",
                            JSONDialect::withComments());
  replaced.setMember({"servers"}, "s", JSONValue(1));
  EXPECT_EQ(replaced.text(), "{\n  // mine\n  \"servers\": {\n    \"s\": 1 /* x */\n  }\n}");

  JSONTextDocument inTheWay("{\"servers\": [1], \"keep\": 1e2}", JSONDialect::strict());
  inTheWay.setMember({"servers"}, "s", JSONValue(true));
  EXPECT_EQ(inTheWay.text(), "{\"servers\": {\"s\": true}, \"keep\": 1e2}");

  JSONTextDocument notAnObject("[1]", JSONDialect::strict());
  EXPECT_THROW(notAnObject.setMember({"servers"}, "s", JSONValue(1)), std::logic_error);
  EXPECT_FALSE(notAnObject.removeMember({"servers"}, "s"));
}

// What a dialect refuses, and text that is no JSON at all, is an error at its line and column.
TEST(JSONTextDocumentTest, FaultsNameTheirPlace) {
  struct Case {
    std::string text;
    JSONDialect dialect;
    std::string reason;
    size_t line;
    size_t column;
  };
  const std::vector<Case> cases{
      {"{\n  // note\n}", JSONDialect::strict(), "a comment", 2, 3},
      {"{\"a\": 1 /* x */}", JSONDialect::strict(), "a comment", 1, 9},
      {"{\"a\": [1,\n  2,\n]}", JSONDialect::strict(), "a comma before a closing bracket", 2, 4},
      {"{\"a\": 1 /* open", JSONDialect::withComments(), "a comment that is not closed", 1, 9},
      {"{\"a\": [,]}", JSONDialect::withComments(), "unexpected character", 1, 8},
      {"{\"a\": 1,,}", JSONDialect::withComments(), "expected a string key in object", 1, 9},
      {"{\"url\": \"http://x\" // fine\n,}", JSONDialect::withComments(), "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      JSONTextDocument document(c.text, c.dialect);
      EXPECT_EQ(c.line, 0u) << "no fault found";
      EXPECT_EQ(document.value()["url"], JSONValue("http://x"));
    } catch (const JSONParseError& fault) {
      EXPECT_EQ(fault.reason(), c.reason);
      EXPECT_EQ(fault.line(), c.line);
      EXPECT_EQ(fault.column(), c.column);
    }
  }
}

}  // namespace
}  // namespace solvane
