// "solvane mcp" driven through pipes, as an AI client drives it: the protocol answers of the real
// executable with the engine's six actions, and how it copes with hostile input and closed pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "engine/velk_actions.h"
#include "platform/testing/scratch_folder.h"
#include "tool/mcp_server.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

using test_support::LiveProcess;
using test_support::ScratchFolder;
using test_support::ToolRun;

// The id is null because a line that cannot be read has no id to give back. Answers are compared
// byte for byte, so the order of the keys matters here and in the other expected strings.
const std::string kParseError =
    R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

// Each helper builds on the one before: call wraps a tool call for answer, answer sends one line
// through session, and session runs the program once. Every session is a new process, but those of
// one test share root_, so what one leaves on disk is there for the next.
class ToolMCPTest : public ::testing::Test {
 protected:
  // Feeds the lines to one session and returns its output lines.
  std::vector<std::string> session(const std::vector<std::string>& lines) {
    std::string input;
    // One message per line; the added line feed also ends the last one, and an empty string
    // becomes a blank line.
    for (const auto& line : lines) input += line + "\n";
    // The input ends after the last line, and that end of file is what the server has to answer
    // with a normal exit.
    last_ =
        test_support::runProgram(SOLVANE_TOOL, {"mcp"}, test_support::toolEnvironment(root_.path()), input);
    EXPECT_TRUE(last_.exited);
    EXPECT_EQ(last_.status, 0);
    // Standard error must stay empty even in sessions made of broken lines.
    EXPECT_EQ(last_.err, "");
    std::vector<std::string> answers;
    size_t start = 0;
    // Cuts the output at line feeds and leaves start just behind the last one.
    for (size_t end; (end = last_.out.find('\n', start)) != std::string::npos; start = end + 1) {
      answers.push_back(last_.out.substr(start, end - start));
    }
    // Holds for empty output too, where both are 0. Any bytes behind the last line feed make the
    // two differ.
    EXPECT_EQ(start, last_.out.size()) << "output ends without a line feed";
    return answers;
  }

  // For a request that must get one answer. Each call starts a process of its own, so requests
  // that have to share a session go through session instead.
  JSONValue answer(const std::string& line) {
    std::vector<std::string> answers = session({line});
    // Reading answers[0] would be out of range with no answer, so any other count is recorded as a
    // failure and a default value is returned.
    if (answers.size() != 1) {
      ADD_FAILURE() << "expected one answer to " << line;
      return JSONValue();
    }
    return JSONValue::parse(answers[0]);
  }

  // arguments is pasted in as JSON text and must be a complete value such as {}; tool is put
  // between quotes without escaping.
  JSONValue call(const std::string& tool, const std::string& arguments) {
    return answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                  R"(","arguments":)" + arguments + "}}");
  }

  // The tool's home, its XDG folders and its mailbox all lie under this folder, which keeps the
  // tests away from the user's own files.
  ScratchFolder root_;
  // The latest run as a whole, kept so that session can check its status and streams.
  ToolRun last_;
};

// The three listed versions come back as asked. An unknown version, a number in place of a string,
// and null params all get 2025-06-18 rather than an error.
TEST_F(ToolMCPTest, InitializeNegotiatesTheVersionAndSendsTheInstructions) {
  struct Case {
    std::string params;
    std::string version;
  };
  for (const Case& c :
       std::vector<Case>{{.params = R"({"protocolVersion":"2025-06-18"})", .version = "2025-06-18"},
                         {.params = R"({"protocolVersion":"2025-03-26"})", .version = "2025-03-26"},
                         {.params = R"({"protocolVersion":"2024-11-05"})", .version = "2024-11-05"},
                         {.params = R"({"protocolVersion":"1999-01-01"})", .version = "2025-06-18"},
                         {.params = R"({"protocolVersion":20250618})", .version = "2025-06-18"},
                         {.params = R"(null)", .version = "2025-06-18"}}) {
    SCOPED_TRACE(c.params);
    // params is pasted in without quotes, so null and 20250618 reach the server as a JSON null and
    // a JSON number.
    JSONValue reply = answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + c.params + "}");
    // The reply is compared as a whole, so a missing member fails the test as well as a wrong one.
    JSONValue expected = JSONValue::object({
        {"jsonrpc", "2.0"},
        {"id", 1},
        {"result",
         JSONValue::object({
             {"protocolVersion", c.version},
             {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
             {"serverInfo", JSONValue::object({{"name", "solvane"}, {"version", "1.0.0"}})},
             {"instructions", VelkActions::instructions()},
         })},
    });
    EXPECT_EQ(reply, expected);
  }
}

// An id may be of any JSON type and must come back unchanged. An explicit null still makes the
// message a request with an answer, unlike a message that has no id at all.
TEST_F(ToolMCPTest, PingAndIdsComeBackExactly) {
  std::vector<std::string> answers = session({
      R"({"jsonrpc":"2.0","id":"a-1","method":"ping"})",
      R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":{"n":[1,2]},"method":"ping","params":[1]})",
      R"({"jsonrpc":"2.0","id":2.5,"method":"ping"})",
  });
  // Compared as text, so that 2.5 has to come back in the same notation and the answers in the
  // order of the requests.
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"id":"a-1","jsonrpc":"2.0","result":{}})",
                         R"({"id":null,"jsonrpc":"2.0","result":{}})",
                         R"({"id":{"n":[1,2]},"jsonrpc":"2.0","result":{}})",
                         R"({"id":2.5,"jsonrpc":"2.0","result":{}})",
                     }));
}

TEST_F(ToolMCPTest, ToolsListHasTheSixActionsWithHintsAndSchemas) {
  // The cursor is ignored: the full list comes back, and the absence of nextCursor tells the
  // client that there is no further page.
  JSONValue reply = answer(R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"cursor":"x"}})");
  ASSERT_TRUE(reply["result"].has_value());
  EXPECT_FALSE((*reply["result"])["nextCursor"].has_value());
  std::optional<JSONValue::Array> tools = (*(*reply["result"])["tools"]).arrayValue();
  ASSERT_TRUE(tools.has_value());
  struct Expected {
    const char* name;
    const char* title;
    bool readOnly;
    bool destructive;
    bool idempotent;
  };
  // The order counts. Entry i is compared with tool i of the reply and with action i of the
  // registry, so all three lists have to agree.
  const std::vector<Expected> expected = {
      // "then": "shutdown" shuts the computer down.
      {.name = "keep_awake",
       .title = "Keep Computer Awake",
       .readOnly = false,
       .destructive = true,
       .idempotent = false},
      {.name = "stop_keep_awake",
       .title = "Stop Keeping Awake",
       .readOnly = false,
       .destructive = false,
       .idempotent = true},
      {.name = "awake_status",
       .title = "Awake Status",
       .readOnly = true,
       .destructive = false,
       .idempotent = true},
      {.name = "schedule_power",
       .title = "Schedule Sleep or Shutdown",
       .readOnly = false,
       .destructive = true,
       .idempotent = false},
      {.name = "battery_status",
       .title = "Battery Status",
       .readOnly = true,
       .destructive = false,
       .idempotent = true},
      {.name = "cancel_schedule",
       .title = "Cancel Scheduled Sleep/Shutdown",
       .readOnly = false,
       .destructive = false,
       .idempotent = true},
  };
  // Fatal, because the loop below reads the reply by the indexes of the expected list.
  ASSERT_EQ(tools->size(), expected.size());
  // Descriptions and schemas are compared with the engine's own, so a new wording there needs no
  // change here, while titles and hints are spelled out above.
  const ActionRegistry registry = VelkActions::registry();
  for (size_t i = 0; i < expected.size(); ++i) {
    const JSONValue& tool = (*tools)[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(tool["name"], JSONValue(expected[i].name));
    EXPECT_EQ(tool["title"], JSONValue(expected[i].title));
    EXPECT_EQ(tool["description"], JSONValue(registry.actions()[i].description));
    EXPECT_EQ(tool["inputSchema"], registry.actions()[i].inputSchema);
    // The title has to appear twice, in the annotations as well as on the tool itself.
    // openWorldHint is false for all six.
    EXPECT_EQ(tool["annotations"], JSONValue::object({{"title", expected[i].title},
                                                      {"readOnlyHint", expected[i].readOnly},
                                                      {"destructiveHint", expected[i].destructive},
                                                      {"idempotentHint", expected[i].idempotent},
                                                      {"openWorldHint", false}}));
    // The action's output schema is not sent as it stands but as MCPServer::outputSchema returns
    // it.
    EXPECT_EQ(tool["outputSchema"], MCPServer::outputSchema(registry.actions()[i].outputSchema));
  }
  // The schemas as clients see them.
  const JSONValue& keepAwake = (*tools)[0];
  // Unlike the loop, which compares with the registry, these checks name the properties
  // themselves, so a change to the schemas in the engine shows up here.
  JSONValue::Object properties = *(*(*keepAwake["inputSchema"])["properties"]).objectValue();
  std::vector<std::string> names;
  for (const auto& [name, schema] : properties) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"duration", "keep_display_on", "reason", "stop_below_battery",
                                             "then", "until", "until_downloads_done", "while_agents",
                                             "while_app", "while_pid"}));
  // keep_awake can be called without any arguments, so the schema has no "required" list at all,
  // not an empty one.
  EXPECT_FALSE((*keepAwake["inputSchema"])["required"].has_value());
  EXPECT_EQ(properties["then"]["enum"], JSONValue::array({"none", "sleep", "shutdown"}));
  EXPECT_EQ(properties["while_pid"]["type"], JSONValue("integer"));
  EXPECT_EQ(properties["while_agents"]["type"], JSONValue("boolean"));
  // Index 3 is schedule_power and index 1 is stop_keep_awake, by the expected list above.
  EXPECT_EQ((*(*tools)[3]["inputSchema"])["required"], JSONValue::array({"action", "at"}));
  // A tool without arguments still declares an object with an empty set of properties.
  EXPECT_EQ((*(*tools)[1]["inputSchema"]),
            JSONValue::object({{"type", "object"}, {"properties", JSONValue::Object()}}));
}

TEST_F(ToolMCPTest, ToolsCallAnswersWithTextAndStructuredContent) {
  JSONValue status = call("awake_status", "{}");
  JSONValue result = *status["result"];
  EXPECT_EQ(result["isError"], JSONValue(false));
  std::string text = *(*(*result["content"]).asArray())[0]["text"]->asString();
  // rfind with position 0 is a test for a prefix: only the first line is fixed, and the text may
  // go on after it.
  EXPECT_EQ(text.rfind("Solvane is not keeping the computer awake.\n", 0), 0u) << text;
  EXPECT_EQ((*result["structuredContent"])["orvent_active"], JSONValue(false));
  // The member must be present and null; a missing one would compare unequal.
  EXPECT_EQ((*result["structuredContent"])["scheduled"], JSONValue(nullptr));

  JSONValue battery = *call("battery_status", "{}")["result"];
  EXPECT_EQ(battery["isError"], JSONValue(false));
  // Only the type is checked, because whether there is a battery depends on the computer that runs
  // the test.
  EXPECT_TRUE((*battery["structuredContent"])["has_battery"]->boolValue().has_value());
}

// A refused argument is reported inside a normal result with isError set, not as a JSON-RPC error,
// which is kept for the cases in ProtocolErrorsGetTheirEnvelopes.
TEST_F(ToolMCPTest, FailedValidationIsAnErrorResultAndSendsNothing) {
  struct Case {
    std::string tool;
    std::string arguments;
    std::string message;
  };
  // Several values sit right at a limit or test one rule: 96 is one above the highest battery
  // level of 95, and 2147483647 is the largest signed 32-bit number. "WAKE" gets the message about
  // wake rather than the general one, so the action is matched without regard to case.
  const std::vector<Case> cases = {
      {.tool = "keep_awake",
       .arguments = R"({"duration":"0m"})",
       .message = "Could not read duration '0m'. Use e.g. 90m, 2h, 1h30m."},
      {.tool = "keep_awake",
       .arguments = R"({"until":"whenever"})",
       .message = "Could not read time 'whenever'. Use e.g. 23:30, 6:00 tomorrow, 7am."},
      {.tool = "keep_awake",
       .arguments = R"({"while_pid":2147483647})",
       .message = "while_pid must be a process ID."},
      {.tool = "keep_awake",
       .arguments = R"({"stop_below_battery":96})",
       .message = "stop_below_battery must be 0–95 (0 turns the battery guard off)."},
      {.tool = "keep_awake",
       .arguments = R"({"then":"hibernate"})",
       .message = "'then' must be none, sleep or shutdown."},
      {.tool = "keep_awake",
       .arguments = R"({"then":"sleep"})",
       .message = "'then: sleep' needs a stop condition (duration, until, while_app, while_pid or "
                  "until_downloads_done)."},
      {.tool = "schedule_power",
       .arguments = R"({})",
       .message = "Missing required argument 'action' for 'schedule_power'."},
      {.tool = "schedule_power",
       .arguments = R"({"action":"WAKE","at":"1h"})",
       .message = "Scheduled wake needs Solvane's helper, which is not available in this version."},
      {.tool = "schedule_power",
       .arguments = R"({"action":"none","at":"1h"})",
       .message = "action must be sleep or shutdown."},
      {.tool = "schedule_power",
       .arguments = R"({"action":"sleep","at":"soonish"})",
       .message = "Could not read time 'soonish'. Use e.g. 23:30, in 45m, 2h."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    JSONValue reply = call(c.tool, c.arguments);
    // The same message has to appear twice, as text and as "error" in the structured content.
    EXPECT_EQ(reply,
              JSONValue::object(
                  {{"jsonrpc", "2.0"},
                   {"id", 1},
                   {"result",
                    JSONValue::object({{"content", JSONValue::array({JSONValue::object(
                                                       {{"type", "text"}, {"text", c.message}})})},
                                       {"isError", true},
                                       {"structuredContent", JSONValue::object({{"error", c.message}})}})}}))
        << c.tool << " " << c.arguments;
  }
  // The environment puts the mailbox under root_, and nothing in the test creates it, so an inbox
  // folder would mean that one of the refused calls had tried to send something.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "mailbox/inbox"));
}

// Three levels of failure: a known method with a bad tool name gives -32602, an unknown method
// -32601, and an object with an id but no usable method -32600. These keep the request's id. A
// line that is not one JSON object gives the parse error.
TEST_F(ToolMCPTest, ProtocolErrorsGetTheirEnvelopes) {
  std::vector<std::string> answers = session({
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"nope"}})",
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{}})",
      R"({"jsonrpc":"2.0","id":6,"method":"resources/list"})",
      R"({"jsonrpc":"2.0","id":7,"method":"Ping"})",
      R"({"id":8,"result":{}})",
      R"({"jsonrpc":"2.0","id":9,"method":42})",
      "{",
      "[]",
      "42",
      R"({"jsonrpc":"2.0","id":10,"method":"ping"} trailing)",
  });
  // A missing name is treated as an empty one, and "Ping" shows that methods are matched by case.
  // [] and 42 are valid JSON but no objects, and the text behind request 10 spoils the whole line,
  // so its id is lost as well.
  EXPECT_EQ(
      answers,
      (std::vector<std::string>{
          R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":4,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32602,"message":"Unknown tool: "},"id":5,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":6,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":7,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"Invalid Request"},"id":8,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32600,"message":"Invalid Request"},"id":9,"jsonrpc":"2.0"})",
          kParseError,
          kParseError,
          kParseError,
          kParseError,
      }));
}

// Without an id there is no answer, not even an error: the refused tool call and the unknown
// method both stay silent. Lines made of spaces, tabs or a carriage return are skipped.
TEST_F(ToolMCPTest, NotificationsBlankLinesAndStrayMessagesGetNoAnswer) {
  std::vector<std::string> answers = session({
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"keep_awake","arguments":{"duration":"0m"}}})",
      R"({"jsonrpc":"2.0","method":"no/such/method"})",
      "",
      "   ",
      "\t \r",
      R"({"jsonrpc":"2.0"})",
      R"(  {"jsonrpc":"2.0","id":11,"method":"ping"}  )",
  });
  // The one answer belongs to the last line. It shows that spaces around a message do no harm and
  // that the session outlived the lines before it.
  EXPECT_EQ(answers, std::vector<std::string>{R"({"id":11,"jsonrpc":"2.0","result":{}})"});
}

// Each broken line is followed by a ping, so the test sees both the error and that the server
// finds the start of the next line again.
TEST_F(ToolMCPTest, HostileLinesGetTheParseErrorAndTheServerKeepsServing) {
  const std::string ping = R"({"jsonrpc":"2.0","id":12,"method":"ping"})";
  const std::string pong = R"({"id":12,"jsonrpc":"2.0","result":{}})";
  // 10 << 20 is 10,485,760 characters of padding, and neither the string nor the objects around it
  // are ever closed.
  std::string huge =
      R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")" + std::string(10 << 20, 'x');
  // Balanced brackets, so it is the depth of 100,000 levels that must be refused, without
  // exhausting the stack.
  std::string nested = std::string(100000, '[') + std::string(100000, ']');
  std::string deepObject;
  // As deep as the line before, but with objects, and cut off before the innermost value.
  for (int i = 0; i < 100000; ++i) deepObject += R"({"a":)";
  // The bytes ff and fe never occur in UTF-8, and c3 starts a two-byte character that the quote
  // cuts short. An ordinary literal is needed, since a raw string would not turn the escapes into
  // bytes.
  std::string badUTF8 =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":{\"x\":\"\xff\xfe\xc3\"}}";
  // c0 af is a two-byte form of the slash, which UTF-8 forbids because the character fits in one
  // byte.
  std::string overlong = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"p\xc0\xafing\"}";
  std::vector<std::string> answers =
      session({huge, ping, nested, ping, deepObject, ping, badUTF8, ping, overlong, ping});
  EXPECT_EQ(answers, (std::vector<std::string>{kParseError, pong, kParseError, pong, kParseError, pong,
                                               kParseError, pong, kParseError, pong}));
}

TEST_F(ToolMCPTest, AnswersEachRequestBeforeReadingTheNext) {
  // Needs live pipes: with the whole input given at once, a server that held back its answers
  // until the end would look the same.
  LiveProcess tool(SOLVANE_TOOL, {"mcp"}, test_support::toolEnvironment(root_.path()), root_.path() / "err");
  for (int id = 1; id <= 3; ++id) {
    ASSERT_TRUE(tool.write(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                           R"(,"method":"ping"})"
                           "\n"));
    // If the answer were held back, readLine would give up after its time limit and return
    // nothing, which fails the comparison.
    EXPECT_EQ(tool.readLine(), R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{}})");
  }
  // Several requests in one write still come back one answer each, in order.
  ASSERT_TRUE(tool.write(R"({"jsonrpc":"2.0","id":"x","method":"tools/list"})"
                         "\n"
                         R"({"jsonrpc":"2.0","id":"y","method":"ping"})"
                         "\n"));
  std::optional<std::string> list = tool.readLine();
  ASSERT_TRUE(list.has_value());
  // Only the id is looked at, since the content of the list has a test of its own.
  EXPECT_EQ(JSONValue::parse(*list)["id"], JSONValue("x"));
  EXPECT_EQ(tool.readLine(), R"({"id":"y","jsonrpc":"2.0","result":{}})");
  // End of input is the signal to finish, and no further line may come after it.
  tool.closeInput();
  EXPECT_EQ(tool.readLine(), std::nullopt);
  ToolRun run = tool.wait();
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(ToolMCPTest, ClientClosingItsEndEndsTheServerQuietly) {
  LiveProcess tool(SOLVANE_TOOL, {"mcp"}, test_support::toolEnvironment(root_.path()), root_.path() / "err");
  ASSERT_TRUE(tool.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                         "\n"));
  // Waiting for one answer makes sure that the server is up and serving before its output is
  // closed.
  ASSERT_TRUE(tool.readLine().has_value());
  // From here on nobody reads the server's output, so its next write to the pipe fails.
  tool.closeOutput();
  // The server may end at the first answer it cannot deliver, so later writes may fail.
  for (int i = 0; i < 100; ++i) {
    // A failed write comes back as false instead of ending the test, because LiveProcess ignores
    // SIGPIPE.
    if (!tool.write(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                    "\n"))
      break;
  }
  // Also closes the input, so a server that is still reading comes to its end.
  ToolRun run = tool.wait();
  // When exited is false, status holds the number of the signal, which is why the message can name
  // it.
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace solvane
