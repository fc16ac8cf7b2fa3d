// Every answer "solvane mcp" gives in the revisions since 2025-11-25, and every request these tests
// send, checked against that revision's own JSON schema (tool/tests/schemas) by a JSON Schema
// validator (python3-jsonschema): a handshake session of 2025-11-25 and stateless requests of
// 2026-07-28, with the app's stand-in running so that every tool does its work.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "tool/tests/tool_app_fixture.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::Host;
using test_support::ToolAppFixture;
using test_support::ToolRun;

// Checks each exchange: the request against its definition, the answer's envelope against the
// revision's result or error response, and the answer against its own definition (a whole response,
// a result or an error object, whichever the definition describes).
// Exchanges marked "invalid" are broken on purpose: the validator must reject them.
constexpr const char* kValidator = R"(import json, sys
from jsonschema import Draft202012Validator
exchanges = json.load(open(sys.argv[1]))
roots = {}
def errors(version, name, value):
    if version not in roots:
        roots[version] = json.load(open('%s/%s.json' % (sys.argv[2], version)))
    schema = {'$schema': roots[version]['$schema'], '$defs': roots[version]['$defs'], '$ref': '#/$defs/' + name}
    return ['%s: %s at %s' % (name, e.message, list(e.absolute_path)) for e in Draft202012Validator(schema).iter_errors(value)]
problems = []
for x in exchanges:
    v, answer = x['version'], x['answer']
    found = errors(v, x['request_type'], x['request'])
    found += errors(v, 'JSONRPCResultResponse' if 'result' in answer else 'JSONRPCErrorResponse', answer)
    members = roots[v]['$defs'][x['answer_type']].get('properties', {})
    part = answer if 'jsonrpc' in members else answer.get('error' if 'code' in members else 'result')
    found += errors(v, x['answer_type'], part)
    label = '%s %s -> %s' % (v, x['request']['method'], json.dumps(answer)[:300])
    if x.get('invalid'):
        if not found:
            problems.append('accepted: ' + label)
    elif found:
        problems.append(label + ': ' + '; '.join(found))
print('\n'.join(problems))
)";

// One request to send and the schema definitions it and its answer must match. Both type names are
// keys of "$defs" in the schema of the session's revision, so the same method needs different
// names per revision, such as ListToolsResult and ListToolsResultResponse. params is pasted
// between braces as JSON text; left empty, it gives an empty object.
struct Exchange {
  std::string method;
  std::string params;       // the members of params, without _meta
  std::string requestType;  // the request's definition
  std::string answerType;   // the answer's: a result's, or a whole response's
};

// Pairs requests with answers by position, then hands all the pairs to the Python validator in one
// run. The test addresses the pairs by index, so their order is part of the contract between
// session, toolCalls and the test body.
class ToolMCPSchemaTest : public ToolAppFixture {
 protected:
  // One session of the real program; the exchanges of one version, in order.
  JSONValue::Array session(const std::string& version, const std::vector<Exchange>& exchanges,
                           const std::string& meta) {
    // Kept as parsed values, because the request stored next to each answer must be the same one
    // that was written to the program.
    std::vector<JSONValue> requests;
    std::string input;
    for (size_t i = 0; i < exchanges.size(); ++i) {
      std::string params = exchanges[i].params;
      // The comma is only needed after other members: empty params with meta {} give
      // "params":{"_meta":{}}, while a leading comma would make the line unparsable.
      if (!meta.empty()) params += std::string(params.empty() ? "" : ",") + R"("_meta":)" + meta;
      // Ids count from 1, so the request at index 0 has id 1.
      requests.push_back(JSONValue::parse(R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) +
                                          R"(,"method":")" + exchanges[i].method + R"(","params":{)" +
                                          params + "}}"));
      input += requests.back().jsonLine() + "\n";
    }
    // The whole input is handed over at once, and the call returns only after the program has
    // ended, so the answers are split up afterwards.
    ToolRun done = test_support::runProgram(tool(), {"mcp"}, environment_, input);
    EXPECT_EQ(done.status, 0) << done.err;
    JSONValue::Array checked;
    size_t i = 0;
    // Takes one answer per line feed; text after the last line feed is not counted as an answer.
    for (size_t start = 0, end; (end = done.out.find('\n', start)) != std::string::npos;
         start = end + 1, ++i) {
      // Keeps requests[i] and exchanges[i] in range when the program prints more lines than there
      // were requests.
      if (i >= exchanges.size()) break;
      // These keys are the ones the Python script reads. A sixth, "invalid", is added only to the
      // copies that are broken on purpose.
      checked.push_back(JSONValue::object({{"version", version},
                                           {"request", requests[i]},
                                           {"request_type", exchanges[i].requestType},
                                           {"answer", JSONValue::parse(done.out.substr(start, end - start))},
                                           {"answer_type", exchanges[i].answerType}}));
    }
    // Fewer answers than requests fail here, with the raw output as the message.
    EXPECT_EQ(checked.size(), exchanges.size()) << done.out;
    return checked;
  }

  // Every tool, called so that it does its work.
  static std::vector<Exchange> toolCalls(const std::string& answerType) {
    // Seven calls in a fixed order. The test expects isError to be false for the first six and
    // true for the last, whose duration of "0m" is refused, so a new call belongs before the last
    // one and changes the sevens used in the index sums.
    std::vector<Exchange> calls;
    for (const char* call :
         {R"("name":"keep_awake","arguments":{"duration":"2h","reason":"Schemas"})",
          R"("name":"awake_status","arguments":{})", R"("name":"stop_keep_awake","arguments":{})",
          R"("name":"schedule_power","arguments":{"action":"sleep","at":"2h"})",
          R"("name":"cancel_schedule","arguments":{})", R"("name":"battery_status","arguments":{})",
          R"("name":"keep_awake","arguments":{"duration":"0m"})"}) {
      // The answer type comes from the caller, since one session checks the bare result and the
      // other the whole response.
      calls.push_back({.method = "tools/call",
                       .params = call,
                       .requestType = "CallToolRequest",
                       .answerType = answerType});
    }
    return calls;
  }
};

TEST_F(ToolMCPSchemaTest, EveryAnswerOfTheNewRevisionsValidatesAgainstItsSchema) {
  // The validator needs the interpreter at this exact path, so its absence skips the test before
  // any session is run.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  // Collects the pairs of all sessions: 0–17 from the handshake session, 18–35 from the stateless
  // one, 36 and 37 the refused requests, and after them the broken copies.
  JSONValue::Array exchanges;
  {
    // Lives until the end of this block, so it covers the two long sessions but not the refused
    // requests after them.
    Host host(environment_, stateFile());
    // Eleven exchanges, at indexes 0 to 10. The broken copy with the wrong icons is made from
    // index 0, so initialize has to stay first.
    std::vector<Exchange> handshake = {
        {.method = "initialize",
         .params =
             R"("protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"test","version":"1"})",
         .requestType = "InitializeRequest",
         .answerType = "InitializeResult"},
        {.method = "ping", .requestType = "PingRequest", .answerType = "EmptyResult"},
        {.method = "tools/list", .requestType = "ListToolsRequest", .answerType = "ListToolsResult"},
        {.method = "resources/list",
         .requestType = "ListResourcesRequest",
         .answerType = "ListResourcesResult"},
        {.method = "resources/templates/list",
         .requestType = "ListResourceTemplatesRequest",
         .answerType = "ListResourceTemplatesResult"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://status")",
         .requestType = "ReadResourceRequest",
         .answerType = "ReadResourceResult"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://battery")",
         .requestType = "ReadResourceRequest",
         .answerType = "ReadResourceResult"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://nothing")",
         .requestType = "ReadResourceRequest",
         .answerType = "JSONRPCErrorResponse"},
        {.method = "prompts/list", .requestType = "ListPromptsRequest", .answerType = "ListPromptsResult"},
        {.method = "prompts/get",
         .params = R"("name":"keep_awake_while_working","arguments":{"task":"Refactoring"})",
         .requestType = "GetPromptRequest",
         .answerType = "GetPromptResult"},
        {.method = "prompts/get",
         .params = R"("name":"sleep_when_done")",
         .requestType = "GetPromptRequest",
         .answerType = "GetPromptResult"},
    };
    // The tool calls follow the eleven exchanges and so take indexes 11 to 17.
    for (Exchange& call : toolCalls("CallToolResult")) handshake.push_back(std::move(call));
    // An empty meta leaves "_meta" out of each request; here the version is agreed once, in
    // initialize.
    for (JSONValue& checked : session("2025-11-25", handshake, "")) exchanges.push_back(std::move(checked));

    // Without a handshake, each request carries the protocol version, the client and its
    // capabilities itself.
    const std::string meta = R"({"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
                             R"("io.modelcontextprotocol/clientInfo":{"name":"test","version":"1"},)"
                             R"("io.modelcontextprotocol/clientCapabilities":{}})";
    // Eleven exchanges again, at indexes 18 to 28. The first two, server/discover and tools/list,
    // are the sources of broken copies and must keep their places.
    std::vector<Exchange> stateless = {
        {.method = "server/discover",
         .requestType = "DiscoverRequest",
         .answerType = "DiscoverResultResponse"},
        {.method = "tools/list", .requestType = "ListToolsRequest", .answerType = "ListToolsResultResponse"},
        {.method = "resources/list",
         .requestType = "ListResourcesRequest",
         .answerType = "ListResourcesResultResponse"},
        {.method = "resources/templates/list",
         .requestType = "ListResourceTemplatesRequest",
         .answerType = "ListResourceTemplatesResultResponse"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://status")",
         .requestType = "ReadResourceRequest",
         .answerType = "ReadResourceResultResponse"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://battery")",
         .requestType = "ReadResourceRequest",
         .answerType = "ReadResourceResultResponse"},
        {.method = "resources/read",
         .params = R"("uri":"solvane://nothing")",
         .requestType = "ReadResourceRequest",
         .answerType = "InvalidParamsError"},
        {.method = "prompts/list",
         .requestType = "ListPromptsRequest",
         .answerType = "ListPromptsResultResponse"},
        {.method = "prompts/get",
         .params = R"("name":"sleep_when_done","arguments":{"task":"Release"})",
         .requestType = "GetPromptRequest",
         .answerType = "GetPromptResultResponse"},
        {.method = "prompts/get",
         .params = R"("name":"nothing")",
         .requestType = "GetPromptRequest",
         .answerType = "InvalidParamsError"},
        {.method = "tools/call",
         .params = R"("name":"nothing","arguments":{})",
         .requestType = "CallToolRequest",
         .answerType = "InvalidParamsError"},
    };
    // These take indexes 29 to 35, since 18 + 11 = 29.
    for (Exchange& call : toolCalls("CallToolResultResponse")) stateless.push_back(std::move(call));
    for (JSONValue& checked : session("2026-07-28", stateless, meta)) exchanges.push_back(std::move(checked));
  }
  // Requests the server refuses, each with the error its revision names.
  for (
      JSONValue& checked : session(
          "2026-07-28",
          {{.method = "server/discover",
            .requestType = "DiscoverRequest",
            .answerType = "UnsupportedProtocolVersionError"}},
          R"({"io.modelcontextprotocol/protocolVersion":"2031-01-01","io.modelcontextprotocol/clientCapabilities":{}})")) {
    // The pair is labelled 2026-07-28 although its _meta asks for 2031-01-01: the label selects
    // the schema, and that is the one with the definition of the expected error.
    exchanges.push_back(std::move(checked));
  }
  // ping gets an empty result in the handshake session but must be an unknown method here, so the
  // request is checked only against the general JSONRPCRequest definition.
  for (JSONValue& checked :
       session("2026-07-28",
               {{.method = "ping", .requestType = "JSONRPCRequest", .answerType = "MethodNotFoundError"}},
               R"({"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
               R"("io.modelcontextprotocol/clientCapabilities":{}})")) {
    exchanges.push_back(std::move(checked));
  }

  // Broken on purpose: a discovery without its versions, a list without its cache hints, and a
  // handshake answer whose icon is no list.
  auto broken = [&](size_t index, const std::string& path, const std::string& key, JSONValue value) {
    // Copies the pair level by level, changes the innermost copy and puts the levels back
    // together, so the pair at index stays intact and is still checked as a valid one. Each level
    // has to be an object, or the dereference has nothing to read.
    JSONValue::Object exchange = *exchanges[index].objectValue();
    JSONValue::Object answer = *exchange["answer"].objectValue();
    JSONValue::Object result = *answer["result"].objectValue();
    if (path.empty()) {
      // A null value means "remove this key". That holds only for an empty path; with a path the
      // value is stored as given.
      if (value.isNull()) {
        result.erase(key);
      } else {
        result[key] = value;
      }
    } else {
      // Goes one level deeper, for instance to result.serverInfo when path is "serverInfo".
      JSONValue::Object inner = *result[path].objectValue();
      inner[key] = value;
      result[path] = JSONValue(inner);
    }
    answer["result"] = JSONValue(result);
    exchange["answer"] = JSONValue(answer);
    // Turns the script's verdict round: it now reports the pair if it finds no error in it.
    exchange["invalid"] = true;
    exchanges.push_back(JSONValue(exchange));
  };
  // The calls did their work: keep_awake reached the app in both eras, and only the last call failed.
  for (size_t first : {size_t{11}, size_t{11 + 7 + 11}}) {
    // Covers the seven tool calls of each session, 11 to 17 and 29 to 35; the refused call is thus
    // at 17 and at 35.
    for (size_t i = first; i < first + 7; ++i) {
      JSONValue result = *(*exchanges[i]["answer"])["result"];
      EXPECT_EQ(result["isError"], JSONValue(i == first + 6)) << exchanges[i].jsonLine();
    }
  }
  // Gives 18 and 19. Adding an exchange to the handshake list or a tool call shifts both, along
  // with the starting indexes in the loop above.
  const size_t discover = 11 + 7, list = discover + 1;
  // Stops the test if the indexes have shifted, before a copy of the wrong answer is broken.
  ASSERT_EQ(*exchanges[discover]["answer_type"]->stringValue(), "DiscoverResultResponse");
  broken(discover, "", "supportedVersions", JSONValue());
  broken(list, "", "ttlMs", JSONValue());
  // A string in place of the list of icons, so the key is present but has the wrong type.
  broken(0, "serverInfo", "icons", JSONValue("data:image/png;base64,AAAA"));

  const fs::path file = root_.path() / "exchanges.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(file) << JSONValue(exchanges).jsonLine();
  // With -c, the arguments after the script start at sys.argv[1]: first the file of exchanges,
  // then the folder with the schemas.
  ToolRun checked =
      test_support::runProgram("/usr/bin/python3", {"-c", kValidator, file.string(), SOLVANE_MCP_SCHEMAS},
                               {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(checked.status, 0) << checked.err;
  // The script prints its joined list of problems, and print adds a line feed, so a single line
  // feed means that the list was empty.
  EXPECT_EQ(checked.out, "\n");
}

}  // namespace
}  // namespace solvane
