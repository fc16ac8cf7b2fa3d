#include "tool/mcp_server.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "tool/tests/test_actions.h"

namespace solvane {
namespace {

constexpr const char* kParseError =
    R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

class MCPServerTest : public ::testing::Test {
 protected:
  MCPServer server_{"Solvane", "1.2.3", std::string("Use keep_awake."), test_support::testRegistry()};

  // The result member of the answer to one request line.
  JSONValue resultOf(const std::string& line) {
    std::optional<std::string> answer = server_.handle(line);
    EXPECT_TRUE(answer.has_value()) << line;
    JSONValue message = JSONValue::parse(answer.value_or("{}"));
    return message["result"].value_or(nullptr);
  }
};

TEST_F(MCPServerTest, AnswersEachLineExactly) {
  struct Case {
    const char* line;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {.line = "", .answer = std::nullopt},
      {.line = "  \t\r", .answer = std::nullopt},
      {.line = "{", .answer = kParseError},
      {.line = "[]", .answer = kParseError},
      {.line = "42", .answer = kParseError},
      {.line = R"("ping")", .answer = kParseError},
      {.line = "{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}", .answer = kParseError},
      {.line = R"({"jsonrpc":"2.0","method":"notifications/initialized"})", .answer = std::nullopt},
      {.line = R"({"method":"tools/call","params":{"name":"fail"}})", .answer = std::nullopt},
      {.line = R"({"jsonrpc":"2.0"})", .answer = std::nullopt},
      {.line = R"({"id":7,"result":{}})",
       .answer = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":7,"jsonrpc":"2.0"})"},
      {.line = R"({"id":8,"method":5})",
       .answer = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":8,"jsonrpc":"2.0"})"},
      {.line = R"(  {"jsonrpc":"2.0","id":"a","method":"ping"}  )",
       .answer = R"({"id":"a","jsonrpc":"2.0","result":{}})"},
      {.line = R"({"id":null,"method":"ping"})", .answer = R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      // An id is answered with its value, spelled as every text of ours spells a number.
      {.line = R"({"id":2.0,"method":"ping"})", .answer = R"({"id":2,"jsonrpc":"2.0","result":{}})"},
      {.line = R"({"id":-0,"method":"ping"})", .answer = R"({"id":0,"jsonrpc":"2.0","result":{}})"},
      {.line = R"({"id":-42.0,"method":"Ping"})",
       .answer = R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":-42,"jsonrpc":"2.0"})"},
      {.line = R"({"id":{"k":[1]},"method":"ping"})",
       .answer = R"({"id":{"k":[1]},"jsonrpc":"2.0","result":{}})"},
      {.line = R"({"id":2,"method":"resources/list"})",
       .answer =
           R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":2,"jsonrpc":"2.0"})"},
      {.line = R"({"id":2,"method":"Ping"})",
       .answer = R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":2,"jsonrpc":"2.0"})"},
      {.line = R"({"id":3,"method":"tools/call","params":{"name":"nope"}})",
       .answer = R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":3,"jsonrpc":"2.0"})"},
      {.line = R"({"id":3,"method":"tools/call","params":{}})",
       .answer = R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":3,"jsonrpc":"2.0"})"},
      {.line = R"({"id":3,"method":"tools/call","params":{"name":7}})",
       .answer = R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":3,"jsonrpc":"2.0"})"},
      {.line = R"({"id":3,"method":"tools/call","params":"fail"})",
       .answer = R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":3,"jsonrpc":"2.0"})"},
      {.line = R"({"id":4,"method":"tools/call","params":{"name":"fail"}})",
       .answer =
           R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"That time is in the past.","type":"text"}],"isError":true,)"
           R"("structuredContent":{"error":"That time is in the past."}}})"},
      {.line = R"({"id":5,"method":"tools/call","params":{"name":"plain","arguments":{"a":1}}})",
       .answer =
           R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"done","type":"text"}],"isError":false}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(server_.handle(c.line), c.answer);
  }
}

TEST_F(MCPServerTest, InitializeNegotiatesTheVersion) {
  struct Case {
    const char* asked;  // the client's protocolVersion, as JSON
    const char* answered;
  };
  const Case cases[] = {
      {.asked = R"("2024-11-05")", .answered = "2024-11-05"},
      {.asked = R"("2025-03-26")", .answered = "2025-03-26"},
      {.asked = R"("2025-06-18")", .answered = "2025-06-18"},
      {.asked = R"("1999-01-01")", .answered = "2025-06-18"},
      {.asked = "20241105", .answered = "2025-06-18"},
      {.asked = "null", .answered = "2025-06-18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    JSONValue result = resultOf(std::string(R"({"id":1,"method":"initialize","params":{"protocolVersion":)") +
                                c.asked + "}}");
    EXPECT_EQ(result["protocolVersion"], JSONValue(c.answered));
  }
  EXPECT_EQ(resultOf(R"({"id":1,"method":"initialize"})")["protocolVersion"], JSONValue("2025-06-18"));
}

TEST_F(MCPServerTest, InitializeReportsServerAndInstructions) {
  JSONValue result = resultOf(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
  EXPECT_EQ(result,
            JSONValue::object({
                {"protocolVersion", "2024-11-05"},
                {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
                {"serverInfo", JSONValue::object({{"name", "Solvane"}, {"version", "1.2.3"}})},
                {"instructions", "Use keep_awake."},
            }));

  MCPServer silent("S", "0", std::nullopt, test_support::testRegistry());
  std::optional<std::string> answer = silent.handle(R"({"id":1,"method":"initialize"})");
  ASSERT_TRUE(answer);
  JSONValue bare = JSONValue::parse(*answer)["result"].value_or(nullptr);
  EXPECT_EQ(bare["protocolVersion"], JSONValue("2025-06-18"));
  EXPECT_EQ(bare["instructions"], std::nullopt);
}

TEST_F(MCPServerTest, ToolsListDescribesEveryActionInOrder) {
  JSONValue result = resultOf(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})");
  ASSERT_EQ(result.asObject()->size(), 1u);  // no continuation cursor
  JSONValue toolsValue = result["tools"].value_or(nullptr);
  const JSONValue::Array* tools = toolsValue.asArray();
  ASSERT_NE(tools, nullptr);
  std::vector<std::string> names;
  for (const JSONValue& tool : *tools) {
    const JSONValue name = tool["name"].value_or(nullptr);
    names.push_back(name.asString() ? *name.asString() : "");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"echo", "fail", "plain", "listy"}));

  // One tool in full: what a client reads, with the hints taken from the action's flags.
  // Its output schema is the action's data or, on a failed call, the failure's text alone.
  EXPECT_EQ((*tools)[1], JSONValue::parse(R"({
      "name": "fail", "title": "Fail", "description": "Always fails.",
      "inputSchema": {"type": "object", "properties": {}},
      "outputSchema": {
          "type": "object",
          "properties": {
              "at": {"type": "string", "description": "When."},
              "error": {"type": "string",
                        "description": "Why the call failed; a failed call (isError true) carries this key alone."}
          },
          "additionalProperties": false,
          "oneOf": [{"required": ["at"], "not": {"required": ["error"]}},
                    {"required": ["error"], "maxProperties": 1}]
      },
      "annotations": {"title": "Fail", "readOnlyHint": false, "destructiveHint": true, "idempotentHint": true,
                      "openWorldHint": false}
  })"));
  EXPECT_EQ((*tools)[0]["annotations"].value_or(nullptr)["readOnlyHint"], JSONValue(true));
  EXPECT_EQ((*tools)[0]["annotations"].value_or(nullptr)["idempotentHint"], JSONValue(false));
  // An action that declares no data has no output schema.
  EXPECT_EQ((*tools)[0]["outputSchema"], std::nullopt);
}

TEST_F(MCPServerTest, ToolsListAnswerIsTheEnvelopeTextForEveryKindOfId) {
  for (const char* id : {"1", "-7", "2.5", "\"abc/\\\"x\"", "null", "{\"b\":1,\"a\":[true]}"}) {
    SCOPED_TRACE(id);
    std::string line = std::string(R"({"jsonrpc":"2.0","method":"tools/list","id":)") + id + "}";
    JSONValue parsedId = JSONValue::parse(id);
    EXPECT_EQ(server_.handle(line), server_.respond(parsedId, "tools/list", {}).jsonLine());
  }
}

TEST_F(MCPServerTest, ToolsCallPassesArgumentsAndStructuredContent) {
  JSONValue echoed = resultOf(
      R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"when":"2h","n":[1]}}})");
  EXPECT_EQ(echoed,
            JSONValue::object({
                {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "echoed"}})})},
                {"isError", false},
                {"structuredContent", JSONValue::object({{"when", "2h"}, {"n", JSONValue::array({1})}})},
            }));

  // Data that is not an object is not sent.
  JSONValue listed = resultOf(R"({"id":1,"method":"tools/call","params":{"name":"listy"}})");
  EXPECT_EQ(listed["structuredContent"], std::nullopt);
  EXPECT_EQ(listed["isError"], JSONValue(false));
}

TEST_F(MCPServerTest, ToolsCallReportsValidationAsErrorResult) {
  // Arguments that are not an object count as none, so the required key is missing.
  for (const char* arguments : {"", R"(,"arguments":[1])", R"(,"arguments":{"when":null})"}) {
    SCOPED_TRACE(arguments);
    JSONValue result =
        resultOf(std::string(R"({"id":1,"method":"tools/call","params":{"name":"echo")") + arguments + "}}");
    EXPECT_EQ(
        result,
        JSONValue::object({
            {"content", JSONValue::array({JSONValue::object(
                            {{"type", "text"}, {"text", "Missing required argument 'when' for 'echo'."}})})},
            {"isError", true},
            {"structuredContent",
             JSONValue::object({{"error", "Missing required argument 'when' for 'echo'."}})},
        }));
  }
}

TEST_F(MCPServerTest, ServeAnswersOneLinePerRequestInOrder) {
  std::istringstream in(
      "{\"id\":1,\"method\":\"ping\"}\n"
      "\n"
      "{\"method\":\"notifications/initialized\"}\n"
      "{\n"
      "   \r\n"
      "{\"id\":2,\"method\":\"ping\"}\r\n"
      "{\"id\":3,\"method\":\"ping\"}");  // the last line needs no line feed
  std::ostringstream out;
  server_.serve(in, out);
  EXPECT_EQ(out.str(), std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n") + kParseError + "\n" +
                           "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                           "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST_F(MCPServerTest, HostileLinesGetTheParseErrorAndServingGoesOn) {
  const std::string ping = "{\"id\":9,\"method\":\"ping\"}\n";
  const std::string pong = "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{}}\n";
  const std::string tenMegabytes(10 << 20, 'x');
  const std::string hostile[] = {
      "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"" + tenMegabytes,  // unterminated
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"\xc3\x28\xed\xa0\x80\"}}",
  };
  for (const auto& line : hostile) {
    SCOPED_TRACE(line.substr(0, 40));
    std::istringstream in(line + "\n" + ping);
    std::ostringstream out;
    server_.serve(in, out);
    EXPECT_EQ(out.str(), kParseError + std::string("\n") + pong);
  }

  // A valid line of that size works.
  std::istringstream in("{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"" + tenMegabytes + "\"}}\n" +
                        ping);
  std::ostringstream out;
  server_.serve(in, out);
  EXPECT_EQ(out.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" + pong);
}

TEST_F(MCPServerTest, LongLinesArriveWhole) {
  // Lengths around the reader's 64 KiB chunk, with and without a final line feed.
  for (size_t length : {65534u, 65535u, 65536u, 65537u, 131071u, 131072u}) {
    SCOPED_TRACE(::testing::Message() << length);
    std::string prefix = "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"";
    std::string line = prefix + std::string(length - prefix.size() - 3, 'x') + "\"}}";
    ASSERT_EQ(line.size(), length);
    for (const char* ending : {"\n", ""}) {
      SCOPED_TRACE(*ending ? "with a final line feed" : "without a final line feed");
      std::istringstream in(line + ending);
      std::ostringstream out;
      server_.serve(in, out);
      EXPECT_EQ(out.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    }
  }
}

TEST_F(MCPServerTest, OverlongLineIsSkippedToItsEnd) {
  std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
  std::ostringstream out;
  server_.serve(in, out, 20);
  EXPECT_EQ(out.str(), kParseError + std::string("\n") + kParseError + "\n");

  std::istringstream fits("{\"id\":1,\"method\":\"ping\"}\n");
  std::ostringstream answer;
  server_.serve(fits, answer, 25);
  EXPECT_EQ(answer.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// Output whose reader has gone away: every write fails.
class ClosedBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(MCPServerTest, StopsWhenTheClientClosesItsOutput) {
  std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
  ClosedBuffer closed;
  std::ostream out(&closed);
  server_.serve(in, out);
  std::string unread;
  std::getline(in, unread);
  EXPECT_EQ(unread, "{\"id\":2,\"method\":\"ping\"}");
}

}  // namespace
}  // namespace solvane
