/*
 * Feeds JSON-RPC lines to an MCP server and compares what comes back, mostly as exact text. Single
 * requests go through handle(), which gives one answer or none; the stream tests go through
 * serve(), which reads lines until the input ends or the output fails. One fixture has tools
 * alone, the other adds a catalog of resources, prompts and icons. A version agreed by initialize
 * stays with the server for later requests, while a request that names its version in _meta is
 * answered by that revision alone, so the order of lines within a test matters.
 */
#include "tool/mcp_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <streambuf>

#include "tool/tests/test_actions.h"

namespace solvane {
namespace {

// The id is null because none can be relied on in a line that does not parse. Keys stand in
// alphabetical order here and in every other exact answer below, so an expected text written in
// another order would fail.
constexpr const char* kParseError =
    R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

class MCPServerTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a version negotiated in one test cannot
  // reach another.
  MCPServer server_{"Solvane", "1.2.3", std::string("Use keep_awake."), test_support::testRegistry()};

  // The result member of the answer to one request line.
  JSONValue resultOf(const std::string& line) {
    // A missing answer fails the test but does not stop it: "{}" is parsed in its place and the
    // result becomes null. An error answer has no result member and also gives null, so the
    // caller's comparison fails rather than the parse.
    std::optional<std::string> answer = server_.handle(line);
    EXPECT_TRUE(answer.has_value()) << line;
    JSONValue message = JSONValue::parse(answer.value_or("{}"));
    return message["result"].value_or(nullptr);
  }
};

// Whether a line is answered depends on the id key being there, not on its value: a null id gets
// an answer, while a tools/call without an id gets none. Valid JSON that is not an object, such as
// 42 or [], counts as a parse error. No case sends initialize, so ping and tools/call work without
// a handshake. A tool that fails gives a result with isError true; a tool that does not exist
// gives error -32602.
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
    // Both sides are optionals, so "no answer" is told apart from an empty text.
    EXPECT_EQ(server_.handle(c.line), c.answer);
  }
}

// A version the server knows is echoed; anything else, including a number or null, gets 2025-06-18
// and no error. The client then decides whether it can go on with that version.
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
    // The asked text is spliced in as raw JSON, so strings bring their own quotes and 20241105
    // arrives as a number.
    JSONValue result = resultOf(std::string(R"({"id":1,"method":"initialize","params":{"protocolVersion":)") +
                                c.asked + "}}");
    EXPECT_EQ(result["protocolVersion"], JSONValue(c.answered));
  }
  // Leaving params out altogether takes the same fallback as an unknown version.
  EXPECT_EQ(resultOf(R"({"id":1,"method":"initialize"})")["protocolVersion"], JSONValue("2025-06-18"));
}

TEST_F(MCPServerTest, InitializeReportsServerAndInstructions) {
  JSONValue result = resultOf(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
  // The whole result is compared, so an extra member would fail as surely as a missing one.
  EXPECT_EQ(result,
            JSONValue::object({
                {"protocolVersion", "2024-11-05"},
                {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
                {"serverInfo", JSONValue::object({{"name", "Solvane"}, {"version", "1.2.3"}})},
                {"instructions", "Use keep_awake."},
            }));

  // Without instructions the key must be absent, not null. The request also has no params, which
  // shows that neither is needed for an answer.
  MCPServer silent("S", "0", std::nullopt, test_support::testRegistry());
  std::optional<std::string> answer = silent.handle(R"({"id":1,"method":"initialize"})");
  ASSERT_TRUE(answer);
  JSONValue bare = JSONValue::parse(*answer)["result"].value_or(nullptr);
  EXPECT_EQ(bare["protocolVersion"], JSONValue("2025-06-18"));
  EXPECT_EQ(bare["instructions"], std::nullopt);
}

TEST_F(MCPServerTest, ToolsListDescribesEveryActionInOrder) {
  // The cursor is accepted and ignored: the full list comes back at once.
  JSONValue result = resultOf(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})");
  ASSERT_EQ(result.asObject()->size(), 1u);  // no continuation cursor
  JSONValue toolsValue = result["tools"].value_or(nullptr);
  // The value is held in a local because the pointer taken from it is used until the end of the
  // test.
  const JSONValue::Array* tools = toolsValue.asArray();
  ASSERT_NE(tools, nullptr);
  std::vector<std::string> names;
  for (const JSONValue& tool : *tools) {
    const JSONValue name = tool["name"].value_or(nullptr);
    // A tool without a text name adds an empty string, so the list comparison reports it instead
    // of a null pointer being read.
    names.push_back(name.asString() ? *name.asString() : "");
  }
  // The order is part of the check, and the lines below rely on it: index 0 is echo and index 1 is
  // fail.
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
  // The hints of echo are the reverse of those of fail, read-only but not idempotent, so a fixed
  // value for either hint would be caught.
  EXPECT_EQ((*tools)[0]["annotations"].value_or(nullptr)["readOnlyHint"], JSONValue(true));
  EXPECT_EQ((*tools)[0]["annotations"].value_or(nullptr)["idempotentHint"], JSONValue(false));
  // An action that declares no data has no output schema.
  EXPECT_EQ((*tools)[0]["outputSchema"], std::nullopt);
}

// handle() returns text and respond() returns a value; both must serialise to the same bytes. The
// ids are chosen for their spelling: a fraction, a string with a slash and an escaped quote, and
// an object whose keys are not in alphabetical order.
TEST_F(MCPServerTest, ToolsListAnswerIsTheEnvelopeTextForEveryKindOfId) {
  for (const char* id : {"1", "-7", "2.5", "\"abc/\\\"x\"", "null", "{\"b\":1,\"a\":[true]}"}) {
    SCOPED_TRACE(id);
    std::string line = std::string(R"({"jsonrpc":"2.0","method":"tools/list","id":)") + id + "}";
    JSONValue parsedId = JSONValue::parse(id);
    // The id is parsed first because respond() takes it as a value. Comparing it raw would fail
    // for {"b":1,"a":[true]} if the answer sorts its keys.
    EXPECT_EQ(server_.handle(line), server_.respond(parsedId, "tools/list", {}).jsonLine());
  }
}

TEST_F(MCPServerTest, ToolsCallPassesArgumentsAndStructuredContent) {
  // The echo tool hands its arguments back as data, so structuredContent shows what reached the
  // action, nested array included.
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
  // The call still counts as a success; only the structured part is left out.
  EXPECT_EQ(listed["structuredContent"], std::nullopt);
  EXPECT_EQ(listed["isError"], JSONValue(false));
}

TEST_F(MCPServerTest, ToolsCallReportsValidationAsErrorResult) {
  // Arguments that are not an object count as none, so the required key is missing.
  for (const char* arguments : {"", R"(,"arguments":[1])", R"(,"arguments":{"when":null})"}) {
    SCOPED_TRACE(arguments);
    // A bad argument is reported inside a normal result, where the model that made the call can
    // read it, and not as a JSON-RPC error. A null value for the required key counts as missing,
    // like the key's absence.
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

// Seven input lines give four answers. The empty line, the notification and the line of blanks
// with a carriage return are silent; the lone brace gives the parse error between answers 1 and 2.
// A carriage return before the line feed does no harm to a request.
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
  // 10 << 20 is 10,485,760 characters, far more than one 64 KiB read.
  const std::string tenMegabytes(10 << 20, 'x');
  // Three ways to break a parser: a huge string that never closes, nesting 100,000 deep that would
  // exhaust the stack of a parser recursing without a limit, and bytes that are not UTF-8 (a
  // broken two-byte sequence and an encoded surrogate).
  const std::string hostile[] = {
      "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"" + tenMegabytes,  // unterminated
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"\xc3\x28\xed\xa0\x80\"}}",
  };
  for (const auto& line : hostile) {
    // Only the first 40 characters go into the trace, or a failure would print megabytes.
    SCOPED_TRACE(line.substr(0, 40));
    // The ping after each bad line proves that reading resumes exactly at the next line: one
    // error, then one normal answer, and nothing left over in between.
    std::istringstream in(line + "\n" + ping);
    std::ostringstream out;
    server_.serve(in, out);
    EXPECT_EQ(out.str(), kParseError + std::string("\n") + pong);
  }

  // A valid line of that size works.
  std::istringstream in("{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"" + tenMegabytes + "\"}}\n" +
                        ping);
  std::ostringstream out;
  // This line is as long as the first one above, so that one was refused for its syntax and not
  // for its size; the default limit of serve() leaves room for it.
  server_.serve(in, out);
  EXPECT_EQ(out.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" + pong);
}

TEST_F(MCPServerTest, LongLinesArriveWhole) {
  // Lengths around the reader's 64 KiB chunk, with and without a final line feed.
  for (size_t length : {65534u, 65535u, 65536u, 65537u, 131071u, 131072u}) {
    SCOPED_TRACE(::testing::Message() << length);
    std::string prefix = "{\"id\":1,\"method\":\"ping\",\"params\":{\"a\":\"";
    // The prefix has 39 characters and the closing quote and braces 3, so the filler makes up the
    // rest: for 65536 it is 65494 characters. The assertion below guards this sum if the prefix is
    // ever changed.
    std::string line = prefix + std::string(length - prefix.size() - 3, 'x') + "\"}}";
    ASSERT_EQ(line.size(), length);
    for (const char* ending : {"\n", ""}) {
      // The ending is a C string, so its first character is NUL, and false, when there is no line
      // feed.
      SCOPED_TRACE(*ending ? "with a final line feed" : "without a final line feed");
      std::istringstream in(line + ending);
      std::ostringstream out;
      server_.serve(in, out);
      EXPECT_EQ(out.str(), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    }
  }
}

// Each request is 24 characters long. With a limit of 20 each gives one parse error: if the 4
// characters past the limit were read as a new line, there would be further errors in the output.
// With a limit of 25 the same request is answered.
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
  // The buffer sets up no put area, so each write arrives here. Returning eof makes the stream go
  // bad, which is how serve() can notice that nobody reads any more.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

// The first answer cannot be written, so serve() must return before it takes the second request.
// Reading that request back whole also shows that serve() took nothing from the input beyond the
// line it was answering.
TEST_F(MCPServerTest, StopsWhenTheClientClosesItsOutput) {
  std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
  ClosedBuffer closed;
  std::ostream out(&closed);
  server_.serve(in, out);
  std::string unread;
  std::getline(in, unread);
  EXPECT_EQ(unread, "{\"id\":2,\"method\":\"ping\"}");
}

// The two eras over a server that offers one document, one prompt and an icon.
class MCPErasTest : public ::testing::Test {
 protected:
  static MCPCatalog catalog() {
    return MCPCatalog{
        .resources = {{.uri = "test://echo",
                       .name = "echo",
                       .title = "Echo",
                       .description = "The plain action's text.",
                       .action = "plain"},
                      {.uri = "test://fail",
                       .name = "fail",
                       .title = "Fail",
                       .description = "Fails.",
                       .action = "fail"}},
        .prompts = {{.name = "greet",
                     .title = "Greet",
                     .description = "Says hello.",
                     .arguments = {{.name = "who", .description = "Whom.", .required = true},
                                   {.name = "how", .description = "How."}},
                     .text =
                         [](const std::map<std::string, std::string>& arguments) {
                           // The optional argument is looked up with find, the required one with
                           // at(), which throws when the key is absent. The server therefore has
                           // to refuse a request without "who" before it calls this. With who
                           // "Ann" and how "warmly" the text is "Hello Ann warmly".
                           auto how = arguments.find("how");
                           return "Hello " + arguments.at("who") +
                                  (how != arguments.end() ? " " + how->second : "");
                         }}},
        .icons = {{.src = "data:image/png;base64,AAAA", .mimeType = "image/png", .sizes = {"48x48"}}},
    };
  }

  // A request of the stateless revision: the method, its params without _meta, and the _meta.
  static std::string stateless(int id, const std::string& method, const std::string& params = "",
                               const std::string& meta =
                                   R"("io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
                                   R"("io.modelcontextprotocol/clientCapabilities":{})") {
    // The comma goes in only when there are params, so a bare request still yields valid JSON with
    // _meta as its sole member. A meta passed by the caller replaces the default entirely, which
    // is how the tests leave out one of its keys.
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","params":{)" +
           params + (params.empty() ? "" : ",") + R"("_meta":{)" + meta + "}}}";
  }

  // Gives the whole message, not just the result, so that a test can look at error members as
  // well.
  JSONValue answer(const std::string& line) {
    std::optional<std::string> text = server_.handle(line);
    EXPECT_TRUE(text.has_value()) << line;
    return JSONValue::parse(text.value_or("{}"));
  }

  MCPServer server_{"Solvane", "1.2.3", std::string("Use keep_awake."), test_support::testRegistry(),
                    catalog()};
};

// Sent as the first request, with no initialize before it. Both sides are parsed values, so key
// order and spacing do not matter here. The lifetime of 3600000 ms is one hour.
TEST_F(MCPErasTest, DiscoverSaysWhatTheStatelessRevisionOffers) {
  EXPECT_EQ(answer(stateless(1, "server/discover")), JSONValue::parse(R"({"jsonrpc":"2.0","id":1,"result":{
      "resultType": "complete",
      "supportedVersions": ["2026-07-28"],
      "capabilities": {"tools": {"listChanged": false}, "resources": {"subscribe": false, "listChanged": false},
                       "prompts": {"listChanged": false}},
      "instructions": "Use keep_awake.",
      "ttlMs": 3600000, "cacheScope": "public",
      "_meta": {"io.modelcontextprotocol/serverInfo": {"name": "Solvane", "version": "1.2.3",
          "icons": [{"src": "data:image/png;base64,AAAA", "mimeType": "image/png", "sizes": ["48x48"]}]}}}})"));
}

// Each request carries its version and capabilities itself, so the cases do not depend on each
// other. The version is checked before the capabilities: request 14 has an unknown version and no
// capabilities, and is told about the version. A prompt argument that is not text is dropped, so
// "how":7 gives plain "Hello Ann".
TEST_F(MCPErasTest, StatelessRequestsAreAnsweredAloneOrRefusedWithTheirError) {
  // This stands first in each expected result because an underscore sorts before lowercase
  // letters. It has no icons, unlike the answer to server/discover, which carries them in the same
  // place.
  const std::string serverInfo =
      R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"Solvane","version":"1.2.3"}})";
  struct Case {
    std::string line;
    std::string answer;
  };
  const Case cases[] = {
      // A call with no handshake before it.
      {.line = stateless(2, "tools/call", R"("name":"echo","arguments":{"when":"2h"})"),
       .answer = R"({"id":2,"jsonrpc":"2.0","result":{)" + serverInfo +
                 R"(,"content":[{"text":"echoed","type":"text"}],"isError":false,"resultType":"complete",)"
                 R"("structuredContent":{"when":"2h"}}})"},
      {.line = stateless(3, "tools/call", R"("name":"fail")"),
       .answer = R"({"id":3,"jsonrpc":"2.0","result":{)" + serverInfo +
                 R"(,"content":[{"text":"That time is in the past.","type":"text"}],"isError":true,)"
                 R"("resultType":"complete","structuredContent":{"error":"That time is in the past."}}})"},
      {.line = stateless(4, "tools/call", R"("name":"nope")"),
       .answer = R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":4,"jsonrpc":"2.0"})"},
      {.line = stateless(5, "resources/read", R"("uri":"test://echo")"),
       .answer =
           R"({"id":5,"jsonrpc":"2.0","result":{)" + serverInfo +
           R"(,"cacheScope":"private","contents":[{"mimeType":"text/plain","text":"done","uri":"test://echo"}],)"
           R"("resultType":"complete","ttlMs":0}})"},
      // A missing document is invalid params in this revision.
      {.line = stateless(6, "resources/read", R"("uri":"test://none")"),
       .answer =
           R"({"error":{"code":-32602,"data":{"uri":"test://none"},"message":"Resource not found"},"id":6,"jsonrpc":"2.0"})"},
      {.line = stateless(7, "resources/read", R"("uri":"test://fail")"),
       .answer = R"({"error":{"code":-32603,"message":"That time is in the past."},"id":7,"jsonrpc":"2.0"})"},
      {.line = stateless(8, "prompts/get", R"("name":"greet","arguments":{"who":"Ann","how":7})"),
       .answer =
           R"({"id":8,"jsonrpc":"2.0","result":{)" + serverInfo +
           R"(,"description":"Says hello.","messages":[{"content":{"text":"Hello Ann","type":"text"},"role":"user"}],)"
           R"("resultType":"complete"}})"},
      {.line = stateless(9, "prompts/get", R"("name":"greet","arguments":{"how":"warmly"})"),
       .answer =
           R"({"error":{"code":-32602,"message":"Missing required argument 'who' for 'greet'."},"id":9,"jsonrpc":"2.0"})"},
      {.line = stateless(10, "prompts/get", R"("name":"nope")"),
       .answer = R"({"error":{"code":-32602,"message":"Unknown prompt: nope"},"id":10,"jsonrpc":"2.0"})"},
      // The handshake and ping are gone from this revision.
      {.line = stateless(11, "initialize", R"("protocolVersion":"2026-07-28")"),
       .answer =
           R"({"error":{"code":-32601,"message":"Method not found: initialize"},"id":11,"jsonrpc":"2.0"})"},
      {.line = stateless(12, "ping"),
       .answer = R"({"error":{"code":-32601,"message":"Method not found: ping"},"id":12,"jsonrpc":"2.0"})"},
      // A version we do not serve per request, a handshake version among them, names the ones we do.
      {.line = stateless(
           13, "server/discover", "",
           R"("io.modelcontextprotocol/protocolVersion":"2025-06-18","io.modelcontextprotocol/clientCapabilities":{})"),
       .answer = R"({"error":{"code":-32022,"data":{"requested":"2025-06-18","supported":["2026-07-28"]},)"
                 R"("message":"Unsupported protocol version"},"id":13,"jsonrpc":"2.0"})"},
      {.line = stateless(14, "tools/list", "", R"("io.modelcontextprotocol/protocolVersion":"2099-01-01")"),
       .answer = R"({"error":{"code":-32022,"data":{"requested":"2099-01-01","supported":["2026-07-28"]},)"
                 R"("message":"Unsupported protocol version"},"id":14,"jsonrpc":"2.0"})"},
      // Malformed: the capabilities are required, the version must be text, and discovery needs both.
      {.line = stateless(15, "tools/list", "", R"("io.modelcontextprotocol/protocolVersion":"2026-07-28")"),
       .answer =
           R"({"error":{"code":-32602,"message":"Invalid params: _meta lacks io.modelcontextprotocol/clientCapabilities"},"id":15,"jsonrpc":"2.0"})"},
      {.line = stateless(
           16, "tools/call", R"("name":"echo")",
           R"("io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":[])"),
       .answer =
           R"({"error":{"code":-32602,"message":"Invalid params: _meta lacks io.modelcontextprotocol/clientCapabilities"},"id":16,"jsonrpc":"2.0"})"},
      {.line = stateless(17, "tools/list", "", R"("io.modelcontextprotocol/protocolVersion":20260728)"),
       .answer =
           R"({"error":{"code":-32602,"message":"Invalid params: io.modelcontextprotocol/protocolVersion is not a string"},"id":17,"jsonrpc":"2.0"})"},
      {.line = R"({"jsonrpc":"2.0","id":18,"method":"server/discover"})",
       .answer =
           R"({"error":{"code":-32602,"message":"Invalid params: _meta lacks io.modelcontextprotocol/protocolVersion"},"id":18,"jsonrpc":"2.0"})"},
      // Notifications get no answer in either era.
      {.line = R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"_meta":{}}})",
       .answer = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A missing answer becomes an empty string, which is how the notification case at the end of
    // the table states that nothing is sent.
    EXPECT_EQ(server_.handle(c.line).value_or(""), c.answer);
  }
}

TEST_F(MCPErasTest, StatelessListsCarryIconsAndMayBeKept) {
  JSONValue tools = answer(stateless(1, "tools/list"));
  // The same request is sent a second time; its text must equal the first answer after parsing and
  // serialising it again, so a repeated list may not differ in spelling or content.
  EXPECT_EQ(server_.handle(stateless(1, "tools/list")), tools.jsonLine());
  JSONValue result = *tools["result"];
  EXPECT_EQ(result["resultType"], JSONValue("complete"));
  EXPECT_EQ(result["ttlMs"], JSONValue(3600000));
  EXPECT_EQ(result["cacheScope"], JSONValue("public"));
  const JSONValue icons =
      JSONValue::parse(R"([{"src":"data:image/png;base64,AAAA","mimeType":"image/png","sizes":["48x48"]}])");
  // Copied into a local so that the loop does not run over an array inside a temporary.
  const JSONValue::Array listed = *result["tools"]->arrayValue();
  for (const JSONValue& tool : listed) EXPECT_EQ(tool["icons"], icons);
  // The catalog has no templates, yet that list is still a method with an answer and the same
  // lifetime, not an unknown method.
  for (const char* method : {"resources/list", "prompts/list", "resources/templates/list"}) {
    SCOPED_TRACE(method);
    JSONValue list = *answer(stateless(2, method))["result"];
    EXPECT_EQ(list["ttlMs"], JSONValue(3600000));
    EXPECT_EQ(list["resultType"], JSONValue("complete"));
  }
  // The catalog entry gives no media type, so text/plain is supplied by the server, and the icons
  // are the server's own. The action behind the resource is not shown to the client.
  EXPECT_EQ((*(*answer(stateless(3, "resources/list"))["result"])["resources"]->arrayValue())[0],
            JSONValue::parse(
                R"({"uri":"test://echo","name":"echo","title":"Echo","description":"The plain action's text.",
                                 "mimeType":"text/plain","icons":[{"src":"data:image/png;base64,AAAA","mimeType":"image/png",
                                 "sizes":["48x48"]}]})"));
}

// One server goes through all five handshakes. The versions are ordered so that documents switches
// on, off, off, on and off again; anything kept from the version before would show up in the next
// round.
TEST_F(MCPErasTest, EachHandshakeVersionOffersWhatItDefines) {
  struct Case {
    std::string version;
    bool documents;  // resources, prompts and icons
  };
  // Each initialize sets the version for what follows, whatever came before.
  for (const Case& c :
       {Case{.version = "2025-11-25", .documents = true}, Case{.version = "2025-06-18", .documents = false},
        Case{.version = "2024-11-05", .documents = false}, Case{.version = "2025-11-25", .documents = true},
        Case{.version = "2025-03-26", .documents = false}}) {
    SCOPED_TRACE(c.version);
    JSONValue initialized =
        *answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" + c.version +
                "\"}}")["result"];
    EXPECT_EQ(initialized["protocolVersion"], JSONValue(c.version));
    JSONValue capabilities = *initialized["capabilities"];
    // What initialize announces must agree with what the later requests do: a version without
    // documents mentions neither capability and has no icons.
    EXPECT_EQ(capabilities["resources"].has_value(), c.documents);
    EXPECT_EQ(capabilities["prompts"].has_value(), c.documents);
    EXPECT_EQ((*initialized["serverInfo"])["icons"].has_value(), c.documents);

    JSONValue tools = answer(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
    // respond() is given no version, so it answers by the one now in force. The comparison has to
    // be made here, before the next initialize changes it.
    EXPECT_EQ(tools.jsonLine(), server_.respond(2, "tools/list", {}).jsonLine());
    const JSONValue::Array listedTools = *(*tools["result"])["tools"]->arrayValue();
    for (const JSONValue& tool : listedTools) EXPECT_EQ(tool["icons"].has_value(), c.documents);
    // A stateless request in between is answered by its own revision and changes nothing.
    EXPECT_EQ((*answer(stateless(3, "server/discover"))["result"])["supportedVersions"],
              JSONValue::array({"2026-07-28"}));
    // Ping is no method of the stateless revision, so an answer here shows that the handshake
    // version survived the discover request just before.
    EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":4,"method":"ping"})")["result"], JSONValue::object({}));

    // The same three requests are sent under every version; only the expected answers below
    // differ.
    JSONValue listed = answer(R"({"jsonrpc":"2.0","id":5,"method":"resources/list"})");
    JSONValue read =
        answer(R"({"jsonrpc":"2.0","id":6,"method":"resources/read","params":{"uri":"test://none"}})");
    JSONValue prompt = answer(
        R"({"jsonrpc":"2.0","id":7,"method":"prompts/get","params":{"name":"greet","arguments":{"who":"Bo"}}})");
    if (c.documents) {
      EXPECT_EQ((*listed["result"])["resources"]->arrayValue()->size(), 2u);
      // The result type belongs to the stateless revision and must not leak into handshake
      // answers.
      EXPECT_EQ((*listed["result"])["resultType"], std::nullopt);
      // The handshake revisions name a missing document with their own code.
      EXPECT_EQ(read, JSONValue::parse(
                          R"({"jsonrpc":"2.0","id":6,"error":{"code":-32002,"message":"Resource not found",
                                           "data":{"uri":"test://none"}}})"));
      EXPECT_EQ(prompt, JSONValue::parse(R"({"jsonrpc":"2.0","id":7,"result":{"description":"Says hello.",
                                             "messages":[{"role":"user","content":{"type":"text","text":"Hello Bo"}}]}})"));
    } else {
      EXPECT_EQ((*listed["error"])["code"], JSONValue(-32601));
      EXPECT_EQ((*read["error"])["code"], JSONValue(-32601));
      EXPECT_EQ((*prompt["error"])["code"], JSONValue(-32601));
    }
  }
}

// The lazy server receives the same lines in the same order as the ordinary one, so both hold the
// same negotiated version and each answer can be compared directly. The counter shows when the
// registry is first needed and that it is made once only.
TEST_F(MCPErasTest, ActionsMadeOnFirstUseAnswerAsGivenOnes) {
  int made = 0;
  // The maker captures the counter by reference, so the counter is declared first and outlives the
  // server. The server is const, so handle() must be callable on a const object even though it
  // makes the actions on first use.
  const MCPServer lazy("Solvane", "1.2.3", std::string("Use keep_awake."),
                       std::function<ActionRegistry()>([&made] {
                         ++made;
                         return test_support::testRegistry();
                       }),
                       catalog());
  struct Case {
    std::string line;
    int made;  // how many times the actions have been made once it is answered
  };
  // The counts are running totals, so the order of the cases matters. Listing resources and
  // filling in a prompt need only the catalog and leave the count at 0. Even a call to an unknown
  // tool raises it to 1, since the registry must exist before a name can be found missing. The
  // later cases must reuse that registry.
  const Case cases[] = {
      // What a client sends before it uses a tool needs no action.
      {.line = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})",
       .made = 0},
      {.line = R"({"jsonrpc":"2.0","method":"notifications/initialized"})", .made = 0},
      {.line = R"({"jsonrpc":"2.0","id":2,"method":"ping"})", .made = 0},
      {.line = R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})", .made = 0},
      {.line =
           R"({"jsonrpc":"2.0","id":4,"method":"prompts/get","params":{"name":"greet","arguments":{"who":"Bo"}}})",
       .made = 0},
      {.line = stateless(5, "server/discover"), .made = 0},
      {.line = R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"none"}})", .made = 1},
      {.line = R"({"jsonrpc":"2.0","id":7,"method":"tools/list"})", .made = 1},
      {.line = R"({"jsonrpc":"2.0","id":8,"method":"tools/list"})", .made = 1},
      {.line = stateless(9, "tools/list"), .made = 1},
      {.line =
           R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"echo","arguments":{"when":"now"}}})",
       .made = 1},
      {.line = R"({"jsonrpc":"2.0","id":11,"method":"resources/read","params":{"uri":"test://echo"}})",
       .made = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lazy.handle(c.line), server_.handle(c.line));
    // Checked after each line, so a registry made too early or a second time is pinned to the
    // request that caused it.
    EXPECT_EQ(made, c.made);
  }
}

}  // namespace
}  // namespace solvane
