#include "tool/mcp_server.h"

#include <exception>
#include <iostream>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/kept_bus_connections.h"
#include "platform/process_image.h"

namespace solvane {

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

const JSONValue::Object& emptyObject() {
  static const JSONValue::Object empty;
  return empty;
}

// The member under key when it is an object, else an empty object.
const JSONValue::Object& objectMember(const JSONValue::Object& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end()) return emptyObject();
  const JSONValue::Object* member = found->second.asObject();
  return member != nullptr ? *member : emptyObject();
}

// The member under key when it is a string, else null.
const std::string* stringMember(const JSONValue::Object& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : found->second.asString();
}

std::string parseErrorLine() { return MCPServer::error(nullptr, kParseError, "Parse error").jsonLine(); }

enum class LineRead { line, tooLong, end };

// Reads lines in chunks (istream::getline scans its buffer in bulk) and keeps at most limit bytes
// of one line. A longer line is consumed to its end and reported as too long. The last line of the
// input counts even without a line feed.
class LineReader {
 public:
  LineReader(std::istream& in, size_t limit) : in_(in), limit_(limit), chunk_(size_t{1} << 16) {}

  LineRead read(std::string& line) {
    line.clear();
    bool tooLong = false;
    bool any = false;
    for (;;) {
      in_.getline(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
      auto got = static_cast<size_t>(in_.gcount());
      any = any || got > 0;
      // getline stops with failbit alone when the chunk filled before the line feed came.
      bool more = in_.fail() && !in_.eof() && got == chunk_.size() - 1;
      bool delimited = !in_.fail() && !in_.eof();
      size_t length = delimited ? got - 1 : got;
      if (!tooLong && line.size() + length > limit_) {
        tooLong = true;
        std::string().swap(line);
      }
      if (!tooLong) line.append(chunk_.data(), length);
      if (!more) break;
      in_.clear();
    }
    if (!any) return LineRead::end;
    return tooLong ? LineRead::tooLong : LineRead::line;
  }

 private:
  std::istream& in_;
  size_t limit_;
  std::vector<char> chunk_;
};

}  // namespace

const std::vector<std::string>& MCPServer::supportedVersions() {
  static const std::vector<std::string> versions = {"2025-06-18", "2025-03-26", "2024-11-05"};
  return versions;
}

MCPServer::MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
                     ActionRegistry registry)
    : name_(std::move(name)),
      version_(std::move(version)),
      instructions_(std::move(instructions)),
      registry_(std::move(registry)),
      toolListLine_(toolList().jsonLine()) {}

void MCPServer::runStdio() const {
  platform::prepareLineOutput();
  serve(std::cin, std::cout);
}

void MCPServer::serve(std::istream& in, std::ostream& out, size_t maxLineBytes) const {
  // A session may ask for the status a thousand times: each bus is opened once, on first need.
  platform::KeptBusConnections connections;
  LineReader reader(in, maxLineBytes);
  std::string line;
  for (;;) {
    LineRead read = reader.read(line);
    if (read == LineRead::end) return;
    std::optional<std::string> answer = read == LineRead::tooLong ? parseErrorLine() : handle(line);
    if (!answer) continue;
    out << *answer << '\n';
    out.flush();
    // The client has closed its end: nobody is left to answer.
    if (!out) return;
  }
}

std::optional<std::string> MCPServer::handle(std::string_view line) const {
  std::string_view text = platform::trimmed(line, platform::kWhitespace);
  if (text.empty()) return std::nullopt;
  JSONValue message;
  try {
    message = JSONValue::parse(text);
  } catch (const std::exception&) {
    return parseErrorLine();
  }
  const JSONValue::Object* object = message.asObject();
  if (object == nullptr) return parseErrorLine();

  auto id = object->find("id");
  if (const std::string* method = stringMember(*object, "method")) {
    if (id == object->end()) return std::nullopt;
    if (*method == "tools/list") {
      // The same text result(id, toolList()).jsonLine() gives, with the keys in their sorted order.
      return "{\"id\":" + id->second.jsonLine() + ",\"jsonrpc\":\"2.0\",\"result\":" + toolListLine_ + "}";
    }
    return respond(id->second, *method, objectMember(*object, "params")).jsonLine();
  }
  if (id != object->end()) return error(id->second, kInvalidRequest, "Invalid Request").jsonLine();
  return std::nullopt;
}

JSONValue MCPServer::respond(const JSONValue& id, const std::string& method,
                             const JSONValue::Object& params) const {
  if (method == "initialize") return result(id, initializeResult(params));
  if (method == "ping") return result(id, JSONValue::Object{});
  if (method == "tools/list") return result(id, toolList());
  if (method == "tools/call") return callTool(id, params);
  return error(id, kMethodNotFound, "Method not found: " + method);
}

JSONValue MCPServer::result(const JSONValue& id, JSONValue result) {
  return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

JSONValue MCPServer::error(const JSONValue& id, int code, const std::string& message) {
  return JSONValue::object(
      {{"jsonrpc", "2.0"}, {"id", id}, {"error", JSONValue::object({{"code", code}, {"message", message}})}});
}

JSONValue MCPServer::outputSchema(const JSONValue& data) {
  JSONValue::Object schema = data.objectValue().value_or(JSONValue::Object{});
  JSONValue::Object properties;
  if (auto given = schema.find("properties"); given != schema.end() && given->second.asObject() != nullptr) {
    properties = *given->second.asObject();
  }
  properties.insert_or_assign(
      "error", Schema::string("Why the call failed; a failed call (isError true) carries this key alone."));
  JSONValue::Object success{{"not", JSONValue::object({{"required", JSONValue::array({"error"})}})}};
  if (auto required = schema.find("required"); required != schema.end()) {
    success.emplace("required", required->second);
    schema.erase(required);
  }
  schema.insert_or_assign("type", "object");
  schema.insert_or_assign("properties", JSONValue(std::move(properties)));
  schema.insert_or_assign(
      "oneOf", JSONValue::array(
                   {JSONValue(std::move(success)),
                    JSONValue::object({{"required", JSONValue::array({"error"})}, {"maxProperties", 1}})}));
  return JSONValue(std::move(schema));
}

JSONValue MCPServer::initializeResult(const JSONValue::Object& params) const {
  const auto& versions = supportedVersions();
  std::string chosen = versions.front();
  if (const std::string* asked = stringMember(params, "protocolVersion")) {
    for (const auto& version : versions) {
      if (version == *asked) chosen = version;
    }
  }
  JSONValue::Object answer = {
      {"protocolVersion", chosen},
      {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
      {"serverInfo", JSONValue::object({{"name", name_}, {"version", version_}})},
  };
  if (instructions_) answer.emplace("instructions", *instructions_);
  return answer;
}

JSONValue MCPServer::toolList() const {
  JSONValue::Array tools;
  tools.reserve(registry_.actions().size());
  for (const AgentAction& action : registry_.actions()) {
    JSONValue::Object tool{
        {"name", action.name},
        {"title", action.title},
        {"description", action.description},
        {"inputSchema", action.inputSchema},
        {"annotations", JSONValue::object({{"title", action.title},
                                           {"readOnlyHint", action.readOnly},
                                           {"destructiveHint", action.destructive},
                                           {"idempotentHint", action.idempotent},
                                           {"openWorldHint", false}})},
    };
    if (!action.outputSchema.isNull()) tool.emplace("outputSchema", outputSchema(action.outputSchema));
    tools.push_back(JSONValue(std::move(tool)));
  }
  return JSONValue::object({{"tools", std::move(tools)}});
}

JSONValue MCPServer::callTool(const JSONValue& id, const JSONValue::Object& params) const {
  const std::string* name = stringMember(params, "name");
  if (name == nullptr || registry_.action(*name) == nullptr) {
    return error(id, kInvalidParams, "Unknown tool: " + (name != nullptr ? *name : std::string()));
  }
  auto content = [](const std::string& text) {
    return JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})});
  };
  try {
    ActionResult answer = registry_.run(*name, objectMember(params, "arguments"));
    JSONValue::Object body = {{"content", content(answer.text)}, {"isError", false}};
    if (answer.data && answer.data->asObject() != nullptr) body.emplace("structuredContent", *answer.data);
    return result(id, std::move(body));
  } catch (const std::exception& failure) {
    return result(id,
                  JSONValue::object({{"content", content(failure.what())},
                                     {"isError", true},
                                     {"structuredContent", JSONValue::object({{"error", failure.what()}})}}));
  }
}

}  // namespace solvane
