/*
 * Converts the keep-awake and mailbox records to one line of JSON text and back. On the way out,
 * each record's encode hands finished member texts to an ObjectWriter, which sorts and joins them.
 * On the way in, decodeObject parses a record's text and gives an ObjectReader to a read function,
 * which takes the fields by key and type. A fault at any depth of a record unwinds as
 * DecodeFailure and comes out as an empty optional, while a value that cannot be written throws
 * MailboxEncodeError to the caller. Keys that no reader asks for are ignored.
 */
#include "engine/mailbox_coder.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace solvane::mailbox_coder {

namespace {

// Writing.

// The JSON writer's strings and numbers, with "/" escaped: the one way the mailbox form differs.
void appendString(std::string& out, std::string_view text) {
  appendJSONString(out, text, JSONSlashes::escaped);
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendString(out, text);
  return out;
}

void appendValue(std::string& out, const JSONValue& value) {
  const std::string line = value.jsonLine(JSONSlashes::escaped);
  // A bare null text for a value that is not null is taken as the sign of a number JSON has no
  // form for; a real null is written as it is.
  if (line == "null" && !value.isNull()) {
    throw MailboxEncodeError("a NaN or infinite number cannot be written to JSON");
  }
  out += line;
}

// A record under construction: member texts already encoded, keys kept sorted by the map.
class ObjectWriter {
 public:
  // `encoded` must already be JSON text: it is neither quoted nor checked here. A second add under
  // the same key replaces the first.
  ObjectWriter& add(std::string key, std::string encoded) {
    members_[std::move(key)] = std::move(encoded);
    return *this;
  }
  template <class T>
  ObjectWriter& addIfPresent(std::string key, const std::optional<T>& value) {
    if (value) add(std::move(key), encodeField(*value));
    return *this;
  }
  // Members come out in the byte order of their keys, whatever the order of the add calls: adding
  // ok as true and then id as "7" gives {"id":"7","ok":true}. With no members the text is {}.
  std::string text() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, encoded] : members_) {
      if (!first) out += ',';
      first = false;
      appendString(out, key);
      out += ':';
      out += encoded;
    }
    out += '}';
    return out;
  }

  // A string literal passed here would choose the bool overload, since a pointer converts to bool
  // before it converts to std::string; string texts have to arrive as std::string.
  static std::string encodeField(const std::string& text) { return jsonString(text); }
  static std::string encodeField(bool flag) { return flag ? "true" : "false"; }
  static std::string encodeField(int32_t number) { return *JSONValue(number).numberText(); }
  static std::string encodeField(int64_t number) { return *JSONValue(number).numberText(); }
  static std::string encodeField(Date date) {
    // Whole seconds before the first one a Date holds would not read back.
    if (date < kEarliestDate) {
      throw MailboxEncodeError("a date before " + isoString(kEarliestDate) + " cannot be written");
    }
    return jsonString(isoString(date));
  }
  static std::string encodeField(PowerAction action) { return jsonString(power_action::rawValue(action)); }
  // Nested records are encoded whole and embedded as text, so each level has its keys sorted by
  // its own writer, and a date refused deep inside still stops the outer encode.
  static std::string encodeField(const KeepAwakeRequest& request) { return encode(request); }
  static std::string encodeField(const AwakeSession& session) { return encode(session); }
  static std::string encodeField(const PowerSchedule& schedule) { return encode(schedule); }

 private:
  std::map<std::string, std::string> members_;
};

// Reading.

// Internal: unwinds a decode that met a fault; never leaves this file.
struct DecodeFailure {};

// Malformed text and a root that is not an object end alike: the parse error is swallowed and
// control falls through to the throw. The object is returned as a copy because the parsed value
// dies with this call.
JSONValue::Object parseObject(std::string_view text) {
  try {
    JSONValue value = JSONValue::parse(text);
    if (const auto* object = value.asObject()) return *object;
  } catch (const JSONParseError&) {
  }
  throw DecodeFailure{};
}

// Reads fields of one object: required ones fail when missing or null, optional ones give none when
// missing or null; both fail on a value of the wrong type.
class ObjectReader {
 public:
  // Only a reference is kept, so the object has to outlive the reader; the values handed out are
  // copies and may outlive both.
  explicit ObjectReader(const JSONValue::Object& object) : object_(object) {}

  template <class T>
  T required(std::string_view key) const {
    auto value = optional<T>(key);
    if (!value) throw DecodeFailure{};
    return std::move(*value);
  }

  // The null T pointer is a tag that is never dereferenced: it selects the convert overload, since
  // C++ cannot overload on the return type alone. Null is sorted out first, so convert sees only
  // values that are present.
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    auto it = object_.find(key);
    if (it == object_.end() || it->second.isNull()) return std::nullopt;
    return convert(it->second, static_cast<T*>(nullptr));
  }

 private:
  static std::string convert(const JSONValue& value, std::string*) {
    if (const auto* text = value.asString()) return *text;
    throw DecodeFailure{};
  }
  static bool convert(const JSONValue& value, bool*) {
    if (auto flag = value.boolValue()) return *flag;
    throw DecodeFailure{};
  }
  // For int32_t the range runs from -2147483648 up to but not including 2147483648, so 4.0 reads
  // as 4 while 4.5 and 2147483648 fail. NaN fails as well, being unequal to its own truncation.
  // The upper bound is the negated minimum because that power of two is exact as a double, which
  // the int64_t maximum is not.
  template <class Int>
  static Int integer(const JSONValue& value) {
    auto number = value.doubleValue();
    // A whole number that fits; 2^63 itself rounds into range as a double, so compare strictly.
    if (!number || *number != std::trunc(*number) ||
        *number < static_cast<double>(std::numeric_limits<Int>::min()) ||
        *number >= -static_cast<double>(std::numeric_limits<Int>::min())) {
      throw DecodeFailure{};
    }
    return static_cast<Int>(*number);
  }
  static int32_t convert(const JSONValue& value, int32_t*) { return integer<int32_t>(value); }
  static int64_t convert(const JSONValue& value, int64_t*) { return integer<int64_t>(value); }
  static Date convert(const JSONValue& value, Date*) {
    const auto* text = value.asString();
    if (text == nullptr) throw DecodeFailure{};
    auto date = parseISODate(*text);
    if (!date) throw DecodeFailure{};
    return *date;
  }
  static PowerAction convert(const JSONValue& value, PowerAction*) {
    const auto* text = value.asString();
    if (text == nullptr) throw DecodeFailure{};
    auto action = power_action::fromRawValue(*text);
    if (!action) throw DecodeFailure{};
    return *action;
  }
  static JSONValue::Array convert(const JSONValue& value, JSONValue::Array*) {
    if (const auto* array = value.asArray()) return *array;
    throw DecodeFailure{};
  }
  static JSONValue::Object convert(const JSONValue& value, JSONValue::Object*) {
    if (const auto* object = value.asObject()) return *object;
    throw DecodeFailure{};
  }
  // These are only declared here: their bodies call the read functions, which in turn need the
  // complete ObjectReader.
  static KeepAwakeRequest convert(const JSONValue& value, KeepAwakeRequest*);
  static AwakeSession convert(const JSONValue& value, AwakeSession*);
  static PowerSchedule convert(const JSONValue& value, PowerSchedule*);

  const JSONValue::Object& object_;
};

// Returns a reference into `value`, not a copy, so `value` must stay alive while a reader built on
// the result is in use.
const JSONValue::Object& objectOf(const JSONValue& value) {
  if (const auto* object = value.asObject()) return *object;
  throw DecodeFailure{};
}

// Each key has the same name and the same required or optional standing as in encode for this
// type; changing one side alone can make written texts unreadable.
KeepAwakeRequest readRequest(const ObjectReader& in) {
  KeepAwakeRequest request;
  request.until = in.optional<Date>("until");
  request.whileApp = in.optional<std::string>("whileApp");
  request.whilePID = in.optional<int32_t>("whilePID");
  request.untilDownloadsDone = in.required<bool>("untilDownloadsDone");
  request.keepDisplayOn = in.required<bool>("keepDisplayOn");
  request.then = in.required<PowerAction>("then");
  request.reason = in.optional<std::string>("reason");
  request.whileAgents = in.optional<bool>("whileAgents");
  // Absent means no floor, unlike the plain initialiser's 10.
  request.minBattery = in.optional<int64_t>("minBattery");
  return request;
}

AwakeSession readSession(const ObjectReader& in) {
  AwakeSession session;
  session.id = in.required<std::string>("id");
  session.started = in.required<Date>("started");
  session.request = in.required<KeepAwakeRequest>("request");
  session.downloadsQuietSince = in.optional<Date>("downloadsQuietSince");
  session.sawDownloadActivity = in.required<bool>("sawDownloadActivity");
  session.agentsQuietSince = in.optional<Date>("agentsQuietSince");
  session.holdRefused = in.optional<std::string>("holdRefused");
  session.whilePIDStartTime = in.optional<int64_t>("whilePIDStartTime");
  // encode writes this key only for true, so absence has to read as false; a value of the wrong
  // type still fails.
  session.lidHeld = in.optional<bool>("lidHeld").value_or(false);
  return session;
}

PowerSchedule readSchedule(const ObjectReader& in) {
  PowerSchedule schedule;
  schedule.action = in.required<PowerAction>("action");
  schedule.at = in.required<Date>("at");
  return schedule;
}

// The designated initialisers have to follow the declaration order of AgentLease. A missing
// project reads as empty text, though the encoder writes the key even then.
AgentLease readLease(const ObjectReader& in) {
  return AgentLease{.client = in.required<std::string>("client"),
                    .sessionID = in.required<std::string>("sessionID"),
                    .project = in.optional<std::string>("project").value_or(""),
                    .pid = in.optional<int32_t>("pid"),
                    .pidStartTime = in.optional<int64_t>("pidStartTime"),
                    .since = in.required<Date>("since"),
                    .lastEvent = in.required<Date>("lastEvent"),
                    .releaseAt = in.optional<Date>("releaseAt")};
}

// The agents' leases; a state file written before they were recorded has none.
std::vector<AgentLease> readLeases(const ObjectReader& in) {
  std::vector<AgentLease> leases;
  const std::optional<JSONValue::Array> list = in.optional<JSONValue::Array>("agents");
  if (!list) return leases;
  // One item that is not an object, or one faulty lease, fails the whole state rather than being
  // skipped.
  for (const JSONValue& item : *list) leases.push_back(readLease(ObjectReader(objectOf(item))));
  return leases;
}

AwakeState readState(const ObjectReader& in) {
  return AwakeState{.session = in.optional<AwakeSession>("session"),
                    .schedule = in.optional<PowerSchedule>("schedule"),
                    .lastEnded = in.optional<std::string>("lastEnded"),
                    .powerFailed = in.optional<std::string>("powerFailed"),
                    .appPID = in.optional<int32_t>("appPID"),
                    .agents = readLeases(in),
                    .updated = in.required<Date>("updated")};
}

KeepAwakeRequest ObjectReader::convert(const JSONValue& value, KeepAwakeRequest*) {
  return readRequest(ObjectReader(objectOf(value)));
}
AwakeSession ObjectReader::convert(const JSONValue& value, AwakeSession*) {
  return readSession(ObjectReader(objectOf(value)));
}
PowerSchedule ObjectReader::convert(const JSONValue& value, PowerSchedule*) {
  return readSchedule(ObjectReader(objectOf(value)));
}

// Turns only DecodeFailure into none; other exceptions, such as running out of memory, pass
// through. `object` is a named local because the reader only refers to it while `read` runs.
template <class T, class Read>
std::optional<T> decodeObject(std::string_view text, Read read) {
  try {
    JSONValue::Object object = parseObject(text);
    return read(ObjectReader(object));
  } catch (const DecodeFailure&) {
    return std::nullopt;
  }
}

}  // namespace

std::string encode(const JSONValue& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

std::string encode(const VelkCommand& command) {
  std::string arguments;
  appendValue(arguments, JSONValue(command.arguments));
  return ObjectWriter()
      .add("id", jsonString(command.id))
      .add("name", jsonString(command.name))
      .add("arguments", std::move(arguments))
      .add("sent", ObjectWriter::encodeField(command.sent))
      .text();
}

std::string encode(const VelkReply& reply) {
  return ObjectWriter()
      .add("id", jsonString(reply.id))
      .add("ok", ObjectWriter::encodeField(reply.ok))
      .add("text", jsonString(reply.text))
      .text();
}

std::string encode(const KeepAwakeRequest& request) {
  return ObjectWriter()
      .addIfPresent("until", request.until)
      .addIfPresent("whileApp", request.whileApp)
      .addIfPresent("whilePID", request.whilePID)
      .add("untilDownloadsDone", ObjectWriter::encodeField(request.untilDownloadsDone))
      .add("keepDisplayOn", ObjectWriter::encodeField(request.keepDisplayOn))
      .add("then", ObjectWriter::encodeField(request.then))
      .addIfPresent("reason", request.reason)
      .addIfPresent("whileAgents", request.whileAgents)
      .addIfPresent("minBattery", request.minBattery)
      .text();
}

// lidHeld is turned into an optional that is set only for true, so false leaves no key;
// sawDownloadActivity is written either way because its reader requires it.
std::string encode(const AwakeSession& session) {
  return ObjectWriter()
      .add("id", jsonString(session.id))
      .add("started", ObjectWriter::encodeField(session.started))
      .add("request", encode(session.request))
      .addIfPresent("downloadsQuietSince", session.downloadsQuietSince)
      .add("sawDownloadActivity", ObjectWriter::encodeField(session.sawDownloadActivity))
      .addIfPresent("agentsQuietSince", session.agentsQuietSince)
      .addIfPresent("holdRefused", session.holdRefused)
      .addIfPresent("whilePIDStartTime", session.whilePIDStartTime)
      .addIfPresent("lidHeld", session.lidHeld ? std::optional<bool>(true) : std::nullopt)
      .text();
}

std::string encode(const PowerSchedule& schedule) {
  return ObjectWriter()
      .add("action", ObjectWriter::encodeField(schedule.action))
      .add("at", ObjectWriter::encodeField(schedule.at))
      .text();
}

static std::string encodeLease(const AgentLease& lease) {
  return ObjectWriter()
      .add("client", jsonString(lease.client))
      .add("sessionID", jsonString(lease.sessionID))
      .add("project", jsonString(lease.project))
      .addIfPresent("pid", lease.pid)
      .addIfPresent("pidStartTime", lease.pidStartTime)
      .add("since", ObjectWriter::encodeField(lease.since))
      .add("lastEvent", ObjectWriter::encodeField(lease.lastEvent))
      .addIfPresent("releaseAt", lease.releaseAt)
      .text();
}

std::string encode(const AwakeState& state) {
  ObjectWriter writer;
  // An empty list leaves the key out; readLeases gives an empty list for a missing key, so nothing
  // is lost on reading back.
  if (!state.agents.empty()) {
    std::string agents = "[";
    for (const AgentLease& lease : state.agents) {
      // A length above 1 means a lease already follows the bracket: at the first lease the text is
      // just "[" with length 1, so no comma is put before it.
      if (agents.size() > 1) agents += ',';
      agents += encodeLease(lease);
    }
    writer.add("agents", agents + "]");
  }
  return writer.addIfPresent("session", state.session)
      .addIfPresent("schedule", state.schedule)
      .addIfPresent("lastEnded", state.lastEnded)
      .addIfPresent("powerFailed", state.powerFailed)
      .addIfPresent("appPID", state.appPID)
      .add("updated", ObjectWriter::encodeField(state.updated))
      .text();
}

// The result is a quoted JSON string, not an object; decode for PowerAction expects the same form.
std::string encode(PowerAction action) { return ObjectWriter::encodeField(action); }

// `arguments` must be present even when there are none, as an empty object; missing or null fails
// the command.
template <>
std::optional<VelkCommand> decode<VelkCommand>(std::string_view text) {
  return decodeObject<VelkCommand>(text, [](const ObjectReader& in) {
    VelkCommand command;
    command.id = in.required<std::string>("id");
    command.name = in.required<std::string>("name");
    command.arguments = in.required<JSONValue::Object>("arguments");
    command.sent = in.required<Date>("sent");
    return command;
  });
}

template <>
std::optional<VelkReply> decode<VelkReply>(std::string_view text) {
  return decodeObject<VelkReply>(text, [](const ObjectReader& in) {
    VelkReply reply;
    reply.id = in.required<std::string>("id");
    reply.ok = in.required<bool>("ok");
    reply.text = in.required<std::string>("text");
    return reply;
  });
}

template <>
std::optional<AwakeState> decode<AwakeState>(std::string_view text) {
  return decodeObject<AwakeState>(text, readState);
}

template <>
std::optional<AwakeSession> decode<AwakeSession>(std::string_view text) {
  return decodeObject<AwakeSession>(text, readSession);
}

template <>
std::optional<KeepAwakeRequest> decode<KeepAwakeRequest>(std::string_view text) {
  return decodeObject<KeepAwakeRequest>(text, readRequest);
}

template <>
std::optional<PowerSchedule> decode<PowerSchedule>(std::string_view text) {
  return decodeObject<PowerSchedule>(text, readSchedule);
}

// Cannot go through decodeObject, which refuses a root that is not an object. Malformed text, a
// root that is not a string and an action name that fromRawValue does not know all give none.
template <>
std::optional<PowerAction> decode<PowerAction>(std::string_view text) {
  try {
    JSONValue value = JSONValue::parse(text);
    const auto* raw = value.asString();
    if (raw == nullptr) return std::nullopt;
    return power_action::fromRawValue(*raw);
  } catch (const JSONParseError&) {
    return std::nullopt;
  }
}

}  // namespace solvane::mailbox_coder
