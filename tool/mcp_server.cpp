/*
 * Answers the Model Context Protocol as JSON-RPC 2.0, one message per line in and at most one line
 * out. serve() reads lines through LineReader and passes those that fit to handle(), which parses
 * them and hands requests to respond(). A request that carries its version in _meta stands alone;
 * any other is answered for the version the last initialize left in negotiated_. Apart from
 * initialize and rejections, both kinds are answered by plainAnswer(), and stateless results get
 * their extra members from statelessResult(). The registry and the tool list lines are made on
 * first use and then kept.
 */
#include "tool/mcp_server.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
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
constexpr int kInternalError = -32603;
// Handshake-era revisions name a missing resource so; the stateless revision uses kInvalidParams.
constexpr int kResourceNotFound = -32002;
constexpr int kUnsupportedProtocolVersion = -32022;

// The request metadata that makes a request stateless, and what it must carry then.
constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
// Must be an object in _meta beside the version, though it may be empty; statelessRejection()
// turns the request away otherwise.
constexpr std::string_view kClientCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
// Where a stateless answer names the server, since no initialize answer came before it to do so.
constexpr std::string_view kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// How long stateless clients may keep a list or the answer to server/discover: they change only
// with a new version of the program.
constexpr int kListTTLMs = 3'600'000;

// One static object, so that objectMember() can return a reference that stays valid after the
// call.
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

// The key's presence alone decides, whatever its value. Callers run statelessRejection() first, so
// a request that gets past both has a known version.
bool isStateless(const JSONValue::Object& params) {
  return objectMember(params, "_meta").contains(kVersionKey);
}

// The id is null because it could not be read from the broken message.
std::string parseErrorLine() { return MCPServer::error(nullptr, kParseError, "Parse error").jsonLine(); }

// A line that is too long is kept apart from the end of input, so that the server can answer it
// and read on.
enum class LineRead { line, tooLong, end };

// Reads lines in chunks (istream::getline scans its buffer in bulk) and keeps at most limit bytes
// of one line. A longer line is consumed to its end and reported as too long. The last line of the
// input counts even without a line feed.
class LineReader {
 public:
  // The chunk is not cleared: its pages are touched only when a long line fills them.
  LineReader(std::istream& in, size_t limit)
      : in_(in), limit_(limit), chunk_(std::make_unique_for_overwrite<char[]>(kChunkBytes)) {}

  // Traces of one call: "abc" with a line feed gives got 4, as gcount counts the line feed, and
  // length 3. "abc" at the end of input sets eofbit, so got and length are both 3. A lone line
  // feed gives got 1 and an empty line, which still counts as read. Only a call that gets no byte
  // at all reports the end.
  LineRead read(std::string& line) {
    line.clear();
    bool tooLong = false;
    bool any = false;
    for (;;) {
      in_.getline(chunk_.get(), static_cast<std::streamsize>(kChunkBytes));
      auto got = static_cast<size_t>(in_.gcount());
      any = any || got > 0;
      // getline stops with failbit alone when the chunk filled before the line feed came.
      bool more = in_.fail() && !in_.eof() && got == kChunkBytes - 1;
      bool delimited = !in_.fail() && !in_.eof();
      size_t length = delimited ? got - 1 : got;
      // Checked before the append, so the line never grows past the limit; a line of exactly limit
      // bytes is accepted.
      if (!tooLong && line.size() + length > limit_) {
        tooLong = true;
        // The swap gives the memory back, which clear() would keep. The loop still reads to the
        // line feed, or the rest of this line would be taken for the next message.
        std::string().swap(line);
      }
      if (!tooLong) line.append(chunk_.get(), length);
      if (!more) break;
      // The full chunk left failbit set, and with it the next getline would read nothing.
      in_.clear();
    }
    if (!any) return LineRead::end;
    return tooLong ? LineRead::tooLong : LineRead::line;
  }

 private:
  // 64 KiB. getline needs one byte for the closing null, so a full chunk holds 65535 characters,
  // the count that read() compares with.
  static constexpr size_t kChunkBytes = size_t{1} << 16;
  std::istream& in_;
  size_t limit_;
  std::unique_ptr<char[]> chunk_;
};

}  // namespace

// The versions initialize may settle on. A version added here also needs its place in
// featuresOf(), or it is answered as classic.
const std::vector<std::string>& MCPServer::supportedVersions() {
  static const std::vector<std::string> versions = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
  return versions;
}

// The versions a request may name in _meta. They are kept apart from the handshake versions, so
// initialize never agrees to one of them by the client's asking.
const std::vector<std::string>& MCPServer::statelessVersions() {
  static const std::vector<std::string> versions = {"2026-07-28"};
  return versions;
}

// Whatever is not named here is classic, and so is the empty string that stands for a session
// without an initialize yet.
MCPServer::Features MCPServer::featuresOf(std::string_view version) {
  if (version == "2026-07-28") return Features::stateless;
  if (version == "2025-11-25") return Features::icons;
  return Features::classic;
}

// Takes a finished registry; registry() then finds it in place and never needs makeRegistry_.
MCPServer::MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
                     ActionRegistry registry, MCPCatalog catalog)
    : name_(std::move(name)),
      version_(std::move(version)),
      instructions_(std::move(instructions)),
      catalog_(std::move(catalog)),
      registry_(std::move(registry)) {}

// Takes a function instead of a registry, so that a session can be opened and its handshake
// answered before the actions are made.
MCPServer::MCPServer(std::string name, std::string version, std::optional<std::string> instructions,
                     std::function<ActionRegistry()> makeRegistry, MCPCatalog catalog)
    : name_(std::move(name)),
      version_(std::move(version)),
      instructions_(std::move(instructions)),
      makeRegistry_(std::move(makeRegistry)),
      catalog_(std::move(catalog)) {}

// Calls makeRegistry_ once, at the first tool list, tool call or resource read. If it throws,
// registry_ stays empty and the next call tries again. No lock guards this or the other members
// filled in const methods, so a server belongs to one thread at a time.
const ActionRegistry& MCPServer::registry() const {
  if (!registry_) registry_.emplace(makeRegistry_());
  return *registry_;
}

// Standard output carries the protocol here, so nothing else may be printed there while the server
// runs.
void MCPServer::runStdio() const {
  platform::prepareLineOutput();
  serve(std::cin, std::cout);
}

// Handles one message at a time: an action that takes long holds up the lines behind it. Ends when
// the input ends or the output fails.
void MCPServer::serve(std::istream& in, std::ostream& out, size_t maxLineBytes) const {
  // A session may ask for the status a thousand times: each bus is opened once, on first need.
  platform::KeptBusConnections connections;
  LineReader reader(in, maxLineBytes);
  std::string line;
  for (;;) {
    LineRead read = reader.read(line);
    if (read == LineRead::end) return;
    // The text of a line that is too long is gone, and its id with it, so the client gets the
    // parse error with a null id.
    std::optional<std::string> answer = read == LineRead::tooLong ? parseErrorLine() : handle(line);
    // Blank lines and notifications have no answer, and not even an empty line may be written for
    // them.
    if (!answer) continue;
    out << *answer << '\n';
    // The client may wait for this answer before it sends more. Left in the buffer, it would leave
    // both sides waiting.
    out.flush();
    // The client has closed its end: nobody is left to answer.
    if (!out) return;
  }
}

// Sorts a message by its method and id. With both it is a request and gets an answer. With a
// method alone it is a notification and gets none. With an id alone it gets Invalid Request, and
// with neither it is dropped.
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
  // Valid JSON that is no object ends here too, so an array of several requests gets one parse
  // error and none of them runs.
  if (object == nullptr) return parseErrorLine();

  auto id = object->find("id");
  if (const std::string* method = stringMember(*object, "method")) {
    // Nothing is carried out for a notification, so a tools/call sent without an id does not run
    // its action.
    if (id == object->end()) return std::nullopt;
    const JSONValue::Object& params = objectMember(*object, "params");
    // The tool list takes a short way past respond(), built from text that is serialized once. A
    // request that fails the metadata check must not take it, and goes on to respond(), which
    // makes the error.
    if (*method == "tools/list" && !statelessRejection(id->second, *method, params)) {
      // The same text result(id, toolList()).jsonLine() gives, with the keys in their sorted order.
      Features features = isStateless(params) ? Features::stateless : featuresOf(negotiated_.value_or(""));
      return "{\"id\":" + id->second.jsonLine() +
             ",\"jsonrpc\":\"2.0\",\"result\":" + toolListLine(features) + "}";
    }
    return respond(id->second, *method, params).jsonLine();
  }
  if (id != object->end()) return error(id->second, kInvalidRequest, "Invalid Request").jsonLine();
  return std::nullopt;
}

// The order matters. The rejection comes first, so that the stateless branch sees only complete
// metadata. That branch comes before initialize, so an initialize with a version in _meta gets
// "Method not found" and leaves negotiated_ alone.
JSONValue MCPServer::respond(const JSONValue& id, const std::string& method,
                             const JSONValue::Object& params) const {
  if (std::optional<JSONValue> rejection = statelessRejection(id, method, params)) return *rejection;
  if (isStateless(params)) return respondIn(Features::stateless, id, method, params);
  if (method == "initialize") return result(id, initializeResult(params));
  return respondIn(featuresOf(negotiated_.value_or("")), id, method, params);
}

// Returns the error for bad stateless metadata, or none when the request may go on. None covers
// both a valid stateless request and one without the version key; isStateless() tells them apart
// afterwards.
std::optional<JSONValue> MCPServer::statelessRejection(const JSONValue& id, const std::string& method,
                                                       const JSONValue::Object& params) const {
  const JSONValue::Object& meta = objectMember(params, "_meta");
  auto asked = meta.find(kVersionKey);
  if (asked == meta.end()) {
    // Methods no handshake-era client sends are malformed without the version.
    if (method == "server/discover") {
      return error(id, kInvalidParams, "Invalid params: _meta lacks " + std::string(kVersionKey));
    }
    return std::nullopt;
  }
  const std::string* version = asked->second.asString();
  if (version == nullptr) {
    return error(id, kInvalidParams, "Invalid params: " + std::string(kVersionKey) + " is not a string");
  }
  const auto& versions = statelessVersions();
  if (std::find(versions.begin(), versions.end(), *version) == versions.end()) {
    // The data lists the versions this server knows, so that the client can choose one and ask
    // again.
    return error(
        id, kUnsupportedProtocolVersion, "Unsupported protocol version",
        JSONValue::object({{"supported", JSONValue(JSONValue::Array(versions.begin(), versions.end()))},
                           {"requested", *version}}));
  }
  auto capabilities = meta.find(kClientCapabilitiesKey);
  if (capabilities == meta.end() || capabilities->second.asObject() == nullptr) {
    return error(id, kInvalidParams, "Invalid params: _meta lacks " + std::string(kClientCapabilitiesKey));
  }
  return std::nullopt;
}

// Dresses the plain answer for stateless clients. An error has no result member and passes through
// unchanged.
JSONValue MCPServer::respondIn(Features features, const JSONValue& id, const std::string& method,
                               const JSONValue::Object& params) const {
  JSONValue answer = plainAnswer(features, id, method, params);
  if (features != Features::stateless) return answer;
  // The dereference relies on plainAnswer() returning an object, which holds because its answers
  // are built by result() or error().
  JSONValue::Object envelope = *answer.asObject();
  if (auto found = envelope.find("result"); found != envelope.end()) {
    found->second = statelessResult(method, std::move(found->second));
  }
  return JSONValue(std::move(envelope));
}

// Picks the handler by method and feature level. What this offers must agree with capabilities(),
// which tells the client what it may ask for.
JSONValue MCPServer::plainAnswer(Features features, const JSONValue& id, const std::string& method,
                                 const JSONValue::Object& params) const {
  const bool stateless = features == Features::stateless;
  if (method == "server/discover" && stateless) return result(id, discoverResult());
  if (method == "ping" && !stateless) return result(id, JSONValue::Object{});
  if (method == "tools/list") return result(id, toolList(features));
  // Not passed the features: a tool call is answered alike for every version, apart from what
  // statelessResult() adds.
  if (method == "tools/call") return callTool(id, params);
  // Resources and prompts are offered from 2025-11-25 on; older versions answer as they always have.
  if (features != Features::classic) {
    if (method == "resources/list") return result(id, resourceList(features));
    if (method == "resources/templates/list") {
      return result(id, JSONValue::object({{"resourceTemplates", JSONValue::Array{}}}));
    }
    if (method == "resources/read") return readResource(features, id, params);
    if (method == "prompts/list") return result(id, promptList(features));
    if (method == "prompts/get") return getPrompt(id, params);
  }
  // A known method asked for at the wrong level ends here as well, such as prompts/list in a
  // classic session or ping in a stateless request.
  return error(id, kMethodNotFound, "Method not found: " + method);
}

// The id goes back just as it came, number or string, since the client matches answers to requests
// by it.
JSONValue MCPServer::result(const JSONValue& id, JSONValue result) {
  return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// The data member is left out entirely when none is given, rather than sent as null.
JSONValue MCPServer::error(const JSONValue& id, int code, const std::string& message,
                           std::optional<JSONValue> data) {
  JSONValue::Object body{{"code", code}, {"message", message}};
  if (data) body.emplace("data", std::move(*data));
  return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"error", JSONValue(std::move(body))}});
}

// Widens an action's schema so that it also fits the body of a failed call. Given the property
// "state" and required ["state"], the outcome lists the properties "state" and "error" and a oneOf
// with two branches: success requires "state" and forbids "error"; failure requires "error" and
// allows no other key.
JSONValue MCPServer::outputSchema(const JSONValue& data) {
  JSONValue::Object schema = data.objectValue().value_or(JSONValue::Object{});
  JSONValue::Object properties;
  if (auto given = schema.find("properties"); given != schema.end() && given->second.asObject() != nullptr) {
    properties = *given->second.asObject();
  }
  // Replaces a property of the same name that the action's schema may have, as "error" is reserved
  // for failures.
  properties.insert_or_assign(
      "error", Schema::string("Why the call failed; a failed call (isError true) carries this key alone."));
  // Forbidding "error" here keeps the branches apart, since oneOf demands that exactly one
  // matches.
  JSONValue::Object success{{"not", JSONValue::object({{"required", JSONValue::array({"error"})}})}};
  if (auto required = schema.find("required"); required != schema.end()) {
    // The required list moves into the success branch. At the top level it would also bind a
    // failed call, whose body has only "error". It is copied before the erase, which ends the
    // iterator's life.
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

// Agrees to the client's version when it is in supportedVersions(), else offers kFallbackVersion
// and leaves it to the client whether to go on. Asked for "2025-06-18", it answers the same and
// the session is classic.
JSONValue MCPServer::initializeResult(const JSONValue::Object& params) const {
  const auto& versions = supportedVersions();
  std::string chosen(kFallbackVersion);
  if (const std::string* asked = stringMember(params, "protocolVersion")) {
    if (std::find(versions.begin(), versions.end(), *asked) != versions.end()) chosen = *asked;
  }
  // Remembered for the requests that follow, which do not repeat the version. A later initialize
  // replaces it.
  negotiated_ = chosen;
  Features features = featuresOf(chosen);
  JSONValue::Object answer = {
      {"protocolVersion", chosen},
      {"capabilities", capabilities(features)},
      {"serverInfo", serverInfo(features)},
  };
  if (instructions_) answer.emplace("instructions", *instructions_);
  return answer;
}

// Holds no server name or version: statelessResult() adds them under _meta, for this method with
// the icon.
JSONValue MCPServer::discoverResult() const {
  const auto& versions = statelessVersions();
  JSONValue::Object answer = {
      {"supportedVersions", JSONValue(JSONValue::Array(versions.begin(), versions.end()))},
      {"capabilities", capabilities(Features::stateless)},
  };
  if (instructions_) answer.emplace("instructions", *instructions_);
  return answer;
}

// Classic sessions are told of tools alone, matching the methods plainAnswer() opens to them. An
// empty catalogue list is not announced, though its list method still answers with an empty array.
JSONValue MCPServer::capabilities(Features features) const {
  if (features == Features::classic) {
    return JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}});
  }
  // Nothing changes while the server runs, so there is nothing to subscribe to.
  JSONValue::Object answer{{"tools", JSONValue::object({{"listChanged", false}})}};
  if (!catalog_.resources.empty()) {
    answer.emplace("resources", JSONValue::object({{"subscribe", false}, {"listChanged", false}}));
  }
  if (!catalog_.prompts.empty()) answer.emplace("prompts", JSONValue::object({{"listChanged", false}}));
  return answer;
}

JSONValue MCPServer::serverInfo(Features features) const {
  JSONValue::Object info{{"name", name_}, {"version", version_}};
  if (features != Features::classic) addIcons(info);
  return info;
}

// Without icons the key is left out, so clients see no empty list. The server and each tool,
// resource and prompt show the same icons.
void MCPServer::addIcons(JSONValue::Object& object) const {
  if (catalog_.icons.empty()) return;
  JSONValue::Array icons;
  for (const MCPIcon& icon : catalog_.icons) {
    JSONValue::Object entry{{"src", icon.src}, {"mimeType", icon.mimeType}};
    if (!icon.sizes.empty())
      entry.emplace("sizes", JSONValue(JSONValue::Array(icon.sizes.begin(), icon.sizes.end())));
    icons.push_back(JSONValue(std::move(entry)));
  }
  object.insert_or_assign("icons", JSONValue(std::move(icons)));
}

// Adds what a stateless result must carry: resultType, the server's identity and, for lists and
// resource reads, how long the answer may be kept. Results of tools/call and prompts/get get no
// cache members.
JSONValue MCPServer::statelessResult(std::string_view method, JSONValue result) const {
  JSONValue::Object answer = result.objectValue().value_or(JSONValue::Object{});
  answer.insert_or_assign("resultType", "complete");
  // The icon goes with server/discover alone rather than with every answer.
  const Features info = method == "server/discover" ? Features::stateless : Features::classic;
  // Sets _meta as a whole, so anything a handler had put there would be lost.
  answer.insert_or_assign("_meta", JSONValue::object({{std::string(kServerInfoKey), serverInfo(info)}}));
  // The method names must match those in plainAnswer() and the literal in toolListLine(); a new
  // list method missing here would go out without cache members.
  if (method == "server/discover" || method == "tools/list" || method == "resources/list" ||
      method == "resources/templates/list" || method == "prompts/list") {
    answer.insert_or_assign("ttlMs", kListTTLMs);
    answer.insert_or_assign("cacheScope", "public");
  } else if (method == "resources/read") {
    // The status changes from moment to moment and is the user's own.
    answer.insert_or_assign("ttlMs", 0);
    answer.insert_or_assign("cacheScope", "private");
  }
  return answer;
}

// Keeps one serialized list for each feature level, which holds as long as the registry does not
// change after it is made. The stateless members are added before serializing, because handle()
// sends this text without going through respondIn().
const std::string& MCPServer::toolListLine(Features features) const {
  auto found = toolListLines_.find(features);
  if (found == toolListLines_.end()) {
    JSONValue list = toolList(features);
    if (features == Features::stateless) list = statelessResult("tools/list", std::move(list));
    found = toolListLines_.emplace(features, list.jsonLine()).first;
  }
  return found->second;
}

// Lists the tools in the registry's order. The first call makes the registry if it was not given
// ready.
JSONValue MCPServer::toolList(Features features) const {
  JSONValue::Array tools;
  const ActionRegistry& actions = registry();
  tools.reserve(actions.actions().size());
  for (const AgentAction& action : actions.actions()) {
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
    // Declared only when the action has a schema, and in the widened form, because callTool()
    // sends structured content for failures too.
    if (!action.outputSchema.isNull()) tool.emplace("outputSchema", outputSchema(action.outputSchema));
    if (features != Features::classic) addIcons(tool);
    tools.push_back(JSONValue(std::move(tool)));
  }
  return JSONValue::object({{"tools", std::move(tools)}});
}

JSONValue MCPServer::resourceList(Features features) const {
  JSONValue::Array resources;
  for (const MCPResource& resource : catalog_.resources) {
    JSONValue::Object entry{{"uri", resource.uri},
                            {"name", resource.name},
                            {"title", resource.title},
                            {"description", resource.description},
                            {"mimeType", "text/plain"}};
    if (features != Features::classic) addIcons(entry);
    resources.push_back(JSONValue(std::move(entry)));
  }
  return JSONValue::object({{"resources", std::move(resources)}});
}

// Sends each argument's description and required flag, but not the prompt's text, which
// getPrompt() makes from the arguments later.
JSONValue MCPServer::promptList(Features features) const {
  JSONValue::Array prompts;
  for (const MCPPrompt& prompt : catalog_.prompts) {
    JSONValue::Array arguments;
    for (const MCPPromptArgument& argument : prompt.arguments) {
      arguments.push_back(JSONValue::object(
          {{"name", argument.name}, {"description", argument.description}, {"required", argument.required}}));
    }
    JSONValue::Object entry{{"name", prompt.name},
                            {"title", prompt.title},
                            {"description", prompt.description},
                            {"arguments", JSONValue(std::move(arguments))}};
    if (features != Features::classic) addIcons(entry);
    prompts.push_back(JSONValue(std::move(entry)));
  }
  return JSONValue::object({{"prompts", std::move(prompts)}});
}

// Failures come in two kinds. An unknown or missing name is a protocol error. An action that
// throws gives an ordinary result with isError set, so that the agent can read the reason and
// react to it.
JSONValue MCPServer::callTool(const JSONValue& id, const JSONValue::Object& params) const {
  const std::string* name = stringMember(params, "name");
  if (name == nullptr || registry().action(*name) == nullptr) {
    return error(id, kInvalidParams, "Unknown tool: " + (name != nullptr ? *name : std::string()));
  }
  auto content = [](const std::string& text) {
    return JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})});
  };
  try {
    // Missing arguments, or arguments that are no object, reach the action as an empty object, and
    // it is left to the action to refuse them.
    ActionResult answer = registry().run(*name, objectMember(params, "arguments"));
    JSONValue::Object body = {{"content", content(answer.text)}, {"isError", false}};
    // Structured content must be an object, so other data is left out and the client has the text
    // alone.
    if (answer.data && answer.data->asObject() != nullptr) body.emplace("structuredContent", *answer.data);
    return result(id, std::move(body));
  } catch (const std::exception& failure) {
    // The key "error" stands alone to fit the failure branch that outputSchema() declares.
    return result(id,
                  JSONValue::object({{"content", content(failure.what())},
                                     {"isError", true},
                                     {"structuredContent", JSONValue::object({{"error", failure.what()}})}}));
  }
}

// Finds the resource by its exact uri and runs the action behind it, so every read gives the state
// of that moment.
JSONValue MCPServer::readResource(Features features, const JSONValue& id,
                                  const JSONValue::Object& params) const {
  const std::string* uri = stringMember(params, "uri");
  auto found = uri == nullptr
                   ? catalog_.resources.end()
                   : std::find_if(catalog_.resources.begin(), catalog_.resources.end(),
                                  [uri](const MCPResource& resource) { return resource.uri == *uri; });
  if (found == catalog_.resources.end()) {
    // The uri goes back in the data as it was asked for, or as null when it was missing or no
    // string.
    return error(id, features == Features::stateless ? kInvalidParams : kResourceNotFound,
                 "Resource not found",
                 JSONValue::object({{"uri", uri != nullptr ? JSONValue(*uri) : JSONValue(nullptr)}}));
  }
  try {
    // Only the action's text is used; its structured data does not go into the resource.
    ActionResult answer = registry().run(found->action, {});
    JSONValue contents = JSONValue::object(
        {{"contents", JSONValue::array({JSONValue::object(
                          {{"uri", found->uri}, {"mimeType", "text/plain"}, {"text", answer.text}})})}});
    return result(id, std::move(contents));
  } catch (const std::exception& failure) {
    // A resource result has no isError member as a tool result has, so a failing action becomes a
    // protocol error here.
    return error(id, kInternalError, failure.what());
  }
}

JSONValue MCPServer::getPrompt(const JSONValue& id, const JSONValue::Object& params) const {
  const std::string* name = stringMember(params, "name");
  auto found = name == nullptr
                   ? catalog_.prompts.end()
                   : std::find_if(catalog_.prompts.begin(), catalog_.prompts.end(),
                                  [name](const MCPPrompt& prompt) { return prompt.name == *name; });
  if (found == catalog_.prompts.end()) {
    return error(id, kInvalidParams, "Unknown prompt: " + (name != nullptr ? *name : std::string()));
  }
  // Empty strings and values that are no strings are left out. A required argument given as ""
  // thus counts as missing below, and an optional one falls back to the prompt's general wording.
  std::map<std::string, std::string> given;
  for (const auto& [key, value] : objectMember(params, "arguments")) {
    if (const std::string* text = value.asString(); text != nullptr && !text->empty())
      given.emplace(key, *text);
  }
  // Arguments the prompt does not declare are not refused; they reach its text function, which may
  // ignore them.
  for (const MCPPromptArgument& argument : found->arguments) {
    if (argument.required && !given.contains(argument.name)) {
      return error(id, kInvalidParams,
                   "Missing required argument '" + argument.name + "' for '" + *name + "'.");
    }
  }
  // The prompt becomes one message in the user's role, as if the user had typed it.
  JSONValue message = JSONValue::object(
      {{"role", "user"}, {"content", JSONValue::object({{"type", "text"}, {"text", found->text(given)}})}});
  return result(id, JSONValue::object(
                        {{"description", found->description}, {"messages", JSONValue::array({message})}}));
}

}  // namespace solvane
