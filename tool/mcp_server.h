// MCPServer: offers an ActionRegistry's actions to AI clients as Model Context Protocol tools, over
// JSON-RPC 2.0 with one JSON message per line. The agent command line creates one for "mcp".
//
// Every tool's structured result is described by its outputSchema: the action's data on success, and
// {"error": <the failure's text>} on a failed call, for clients that hand the model only the
// structured result.
//
// Two eras of the protocol share the one server, chosen by what each request carries:
// - A request whose params._meta names "io.modelcontextprotocol/protocolVersion" is served on its own
//   by that revision (2026-07-28: no handshake; "server/discover" says what we offer).
// - Anything else is the handshake era. "initialize" picks the version for the rest of the process;
//   before it, and for 2025-06-18 and older, the server answers as it always has (tools alone, and
//   tools may be listed and called without "initialize").
// Icons go only to versions that define them (2025-11-25 on). Resources and prompts, which older
// versions define too, go to the same versions, so that 2025-06-18 and older answer exactly as they
// always have; capabilities say so per version.
//
// The negotiated handshake version is the only state kept between messages. One request is handled
// at a time: the next line is read only after the previous answer is written. handle() is the whole
// protocol as a function of one line (and that version), so tests drive it without pipes; serve()
// and runStdio() only move lines.
#ifndef SOLVANE_TOOL_MCP_SERVER_H_
#define SOLVANE_TOOL_MCP_SERVER_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agent_action.h"
#include "core/json_value.h"

namespace solvane {

// A document a user can attach to a prompt; reading it runs the named action (which takes no
// arguments) and gives its text.
struct MCPResource {
  std::string uri;
  std::string name;
  std::string title;
  std::string description;
  std::string action;
};

struct MCPPromptArgument {
  std::string name;
  std::string description;
  bool required = false;
};

// A prompt clients offer as a slash command: one user message made from the arguments given (an
// argument not given is absent from the map).
struct MCPPrompt {
  std::string name;
  std::string title;
  std::string description;
  std::vector<MCPPromptArgument> arguments;
  std::function<std::string(const std::map<std::string, std::string>&)> text;
};

// An image clients may show beside the server, its tools, prompts and resources.
struct MCPIcon {
  std::string src;  // a data: URI
  std::string mimeType;
  std::vector<std::string> sizes;
};

// What the server offers beside the registry's tools.
struct MCPCatalog {
  std::vector<MCPResource> resources;
  std::vector<MCPPrompt> prompts;
  std::vector<MCPIcon> icons;
};

class MCPServer {
 public:
  // Versions "initialize" accepts, newest first.
  static const std::vector<std::string>& supportedVersions();
  // The version "initialize" answers when a client asks for one not listed: what every client got
  // before newer revisions were spoken.
  static constexpr std::string_view kFallbackVersion = "2025-06-18";
  // Versions served per request, without a handshake.
  static const std::vector<std::string>& statelessVersions();

  // Longest input line accepted. A longer line is skipped to its end and answered as a parse error,
  // so one runaway client message cannot exhaust memory.
  static constexpr size_t kMaxLineBytes = size_t{64} << 20;

  MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
            ActionRegistry registry, MCPCatalog catalog = {});
  // The same with the registry made on its first use: a client's "initialize" is answered without
  // building the actions and their schemas, which is most of what a fresh server would do before it.
  MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
            std::function<ActionRegistry()> makeRegistry, MCPCatalog catalog = {});

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  const std::optional<std::string>& instructions() const { return instructions_; }
  const ActionRegistry& registry() const;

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
  static JSONValue error(const JSONValue& id, int code, const std::string& message,
                         std::optional<JSONValue> data = std::nullopt);

  // A tool's outputSchema: an action's data schema, or, on a failed call ("isError": true), an
  // object holding only "error", the failure's text.
  static JSONValue outputSchema(const JSONValue& data);

 private:
  // What one version defines; every version answers through one of these.
  enum class Features { classic, icons, stateless };
  static Features featuresOf(std::string_view version);

  JSONValue respondIn(Features features, const JSONValue& id, const std::string& method,
                      const JSONValue::Object& params) const;
  // The answer as the handshake era gives it; respondIn() adds what a stateless result carries.
  JSONValue plainAnswer(Features features, const JSONValue& id, const std::string& method,
                        const JSONValue::Object& params) const;
  std::optional<JSONValue> statelessRejection(const JSONValue& id, const std::string& method,
                                              const JSONValue::Object& params) const;
  JSONValue initializeResult(const JSONValue::Object& params) const;
  JSONValue discoverResult() const;
  JSONValue capabilities(Features features) const;
  JSONValue serverInfo(Features features) const;
  void addIcons(JSONValue::Object& object) const;
  JSONValue toolList(Features features) const;
  JSONValue resourceList(Features features) const;
  JSONValue promptList(Features features) const;
  JSONValue callTool(const JSONValue& id, const JSONValue::Object& params) const;
  JSONValue readResource(Features features, const JSONValue& id, const JSONValue::Object& params) const;
  JSONValue getPrompt(const JSONValue& id, const JSONValue::Object& params) const;
  // A result with the members every stateless result carries (its type and the server's name) and,
  // for answers clients may keep, for how long and by whom.
  JSONValue statelessResult(std::string_view method, JSONValue result) const;
  // The answer's result line text for tools/list, written once per kind on its first request: agents
  // may ask often.
  const std::string& toolListLine(Features features) const;

  std::string name_;
  std::string version_;
  std::optional<std::string> instructions_;
  std::function<ActionRegistry()> makeRegistry_;
  MCPCatalog catalog_;
  // The version "initialize" chose; none before it. The one piece of session state, kept apart from
  // the server's constant offer, so the server still answers lines as a const object.
  mutable std::optional<std::string> negotiated_;
  // What is made on first use; it never changes afterwards.
  mutable std::optional<ActionRegistry> registry_;
  mutable std::map<Features, std::string> toolListLines_;
};

}  // namespace solvane

#endif  // SOLVANE_TOOL_MCP_SERVER_H_
