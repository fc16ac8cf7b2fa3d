// MCPServer: offers an ActionRegistry's actions to AI clients as Model Context Protocol tools, over
// JSON-RPC 2.0 with one JSON message per line. The agent command line creates one for "mcp".
//
// Every tool's structured result is described by its outputSchema: the action's data on success, and
// {"error": <the failure's text>} on a failed call, for clients that hand the model only the
// structured result.
//
// The server keeps no state between messages and handles one request at a time: the next line is
// read only after the previous answer is written. handle() is the whole protocol as a pure function
// of one line, so tests drive it without pipes; serve() and runStdio() only move lines.
#ifndef SOLVANE_TOOL_MCP_SERVER_H_
#define SOLVANE_TOOL_MCP_SERVER_H_

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agent_action.h"
#include "core/json_value.h"

namespace solvane {

class MCPServer {
 public:
  // Accepted protocol versions; the first is answered when a client asks for another.
  static const std::vector<std::string>& supportedVersions();

  // Longest input line accepted. A longer line is skipped to its end and answered as a parse error,
  // so one runaway client message cannot exhaust memory.
  static constexpr size_t kMaxLineBytes = size_t{64} << 20;

  MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
            ActionRegistry registry);

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  const std::optional<std::string>& instructions() const { return instructions_; }
  const ActionRegistry& registry() const { return registry_; }

  // Serves standard input and output until input ends or the client closes its end of the output.
  void runStdio() const;
  // The same loop over any pair of streams; lines longer than maxLineBytes get the parse error.
  void serve(std::istream& in, std::ostream& out, size_t maxLineBytes = kMaxLineBytes) const;

  // The answer line (without its line feed) to one input line, or none for notifications, blank
  // lines and stray responses.
  std::optional<std::string> handle(std::string_view line) const;
  // The answer envelope to one request.
  JSONValue respond(const JSONValue& id, const std::string& method, const JSONValue::Object& params) const;

  static JSONValue result(const JSONValue& id, JSONValue result);
  static JSONValue error(const JSONValue& id, int code, const std::string& message);

  // A tool's outputSchema: an action's data schema, or, on a failed call ("isError": true), an
  // object holding only "error", the failure's text.
  static JSONValue outputSchema(const JSONValue& data);

 private:
  JSONValue initializeResult(const JSONValue::Object& params) const;
  JSONValue toolList() const;
  JSONValue callTool(const JSONValue& id, const JSONValue::Object& params) const;

  std::string name_;
  std::string version_;
  std::optional<std::string> instructions_;
  ActionRegistry registry_;
  // The registry never changes, so the tool list is written once; agents may ask for it often.
  std::string toolListLine_;
};

}  // namespace solvane

#endif  // SOLVANE_TOOL_MCP_SERVER_H_
