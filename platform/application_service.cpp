/*
 * Offers the app on the session bus under org.freedesktop.Application and makes the matching calls
 * to an app already running. On the serving side, start() publishes an object whose methods pass
 * each request to the caller's handlers on the bus thread, and turns their exceptions into bus
 * errors. On the calling side, both functions go through callRunningOwner. Named values cross the
 * bus as a dictionary of variants, which read() and write() convert to and from BusValue. Errors
 * from sdbus reach the callers of start() and of the two calls as std::runtime_error.
 */
#include "platform/application_service.h"

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <limits>
#include <vector>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
using Dictionary = std::map<std::string, sdbus::Variant>;

// Widens every integer type to int64_t and keeps the signature beside it, so write() can restore
// the exact bus type. A signature not listed here leaves the value as monostate, and the receiver
// can still see which type was sent.
BusValue read(const sdbus::Variant& variant) {
  BusValue value{valueTypeOf(variant), std::monostate{}};
  const std::string& s = value.signature;
  if (s == "b") value.value = variant.get<bool>();
  if (s == "y") value.value = int64_t{variant.get<uint8_t>()};
  if (s == "n") value.value = int64_t{variant.get<int16_t>()};
  if (s == "q") value.value = int64_t{variant.get<uint16_t>()};
  if (s == "i") value.value = int64_t{variant.get<int32_t>()};
  if (s == "u") value.value = int64_t{variant.get<uint32_t>()};
  if (s == "x") value.value = variant.get<int64_t>();
  if (s == "t") {
    const uint64_t number = variant.get<uint64_t>();
    // The upper half of the unsigned range has no int64_t counterpart; such a number stays
    // monostate instead of turning negative.
    if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      value.value = static_cast<int64_t>(number);
  }
  if (s == "d") value.value = variant.get<double>();
  if (s == "s") value.value = variant.get<std::string>();
  return value;
}

// The held C++ type picks the branch, and only integers need the signature to pick their width.
// The number must already fit the type named there.
sdbus::Variant write(const BusValue& value) {
  if (const bool* flag = std::get_if<bool>(&value.value)) return sdbus::Variant(*flag);
  if (const double* number = std::get_if<double>(&value.value)) return sdbus::Variant(*number);
  if (const std::string* text = std::get_if<std::string>(&value.value)) return sdbus::Variant(*text);
  if (const int64_t* integer = std::get_if<int64_t>(&value.value)) {
    const std::string& s = value.signature;
    if (s == "y") return sdbus::Variant(static_cast<uint8_t>(*integer));
    if (s == "n") return sdbus::Variant(static_cast<int16_t>(*integer));
    if (s == "q") return sdbus::Variant(static_cast<uint16_t>(*integer));
    if (s == "u") return sdbus::Variant(static_cast<uint32_t>(*integer));
    if (s == "x") return sdbus::Variant(*integer);
    if (s == "t") return sdbus::Variant(static_cast<uint64_t>(*integer));
    // The default for integers: "i", and any signature not named above, is sent as 32 bits.
    return sdbus::Variant(static_cast<int32_t>(*integer));
  }
  // Reached by monostate, a value that read() could not convert.
  throw std::runtime_error("A parameter of type " + value.signature + " cannot be sent.");
}

// The desktop convention: an action takes at most one parameter; ours is a dictionary.
BusDictionary parameterOf(const std::vector<sdbus::Variant>& parameters) {
  // No parameter and an empty dictionary look the same to the handler. A list holding one
  // dictionary with percent = 40 as "i" becomes one entry, percent, with signature "i" and the
  // integer 40.
  BusDictionary result;
  if (parameters.empty()) return result;
  if (parameters.size() > 1 || valueTypeOf(parameters.front()) != "a{sv}") {
    throw busError(kInvalidArgs,
                   "An action takes at most one parameter, a dictionary of named values (a{sv}).");
  }
  for (const auto& [key, variant] : parameters.front().get<Dictionary>()) result.emplace(key, read(variant));
  return result;
}

}  // namespace

// Members are destroyed in reverse order, so the object goes before the connection it was made on,
// also when start() throws halfway.
struct ApplicationService::State {
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IObject> object;
  std::string busName;
};

ApplicationService::ApplicationService(std::unique_ptr<State> state) : state_(std::move(state)) {}

ApplicationService::~ApplicationService() {
  // Joins the bus thread before the object and its handlers go away.
  state_->connection->leaveEventLoop();
  state_->object.reset();
  try {
    releaseBusName(*state_->connection, state_->busName);
  } catch (const sdbus::Error&) {
    // The name goes with the connection anyway.
  }
}

// The order matters: the object is published before the name is requested, so whoever sees the
// name finds the object behind it. The event loop starts last, once nothing can fail any more, so
// no handler runs for a service that start() then gives up.
std::unique_ptr<ApplicationService> ApplicationService::start(const std::string& busName,
                                                              const std::string& objectPath,
                                                              ApplicationHandlers handlers,
                                                              std::optional<std::string> busAddress,
                                                              std::chrono::milliseconds timeout) {
  auto state = std::make_unique<State>();
  state->busName = busName;
  try {
    state->connection = openSessionBus(busAddress, timeout);
  } catch (const sdbus::Error& error) {
    throw std::runtime_error("no session bus (" + error.getMessage() + ")");
  }
  state->object = busObject(*state->connection, objectPath);
  BusInterface(*state->object, kInterface)
      .method("Activate",
              [activate = handlers.activate](const Dictionary&) {
                // The handler is copied into the lambda because the parameter is gone once start()
                // returns. An unset handler still gives the caller a successful reply.
                if (activate) activate();
              })
      .method("Open",
              [](const std::vector<std::string>&, const Dictionary&) {
                throw busError("org.freedesktop.DBus.Error.NotSupported", "This application opens no files.");
              })
      .method(
          "ActivateAction",
          [activateAction = handlers.activateAction](
              const std::string& action, const std::vector<sdbus::Variant>& parameters, const Dictionary&) {
            // Stands outside the try block so that a malformed parameter is answered with its own
            // InvalidArgs error and does not pass through the clauses meant for the handler.
            const BusDictionary parameter = parameterOf(parameters);
            // Clauses are tried in order, so the two specific refusals come before std::exception;
            // after it, a refusal derived from that class would reach the caller as a plain
            // failure.
            try {
              if (activateAction) activateAction(action, parameter);
            } catch (const ActivationRefused& refusal) {
              throw busError(kInvalidArgs, refusal.what());
            } catch (const ActivationBusy& busy) {
              throw busError("org.freedesktop.DBus.Error.LimitsExceeded", busy.what());
            } catch (const std::exception& failure) {
              // Anything else escaping here would end the bus thread, and the app with it.
              throw busError("org.freedesktop.DBus.Error.Failed", failure.what());
            }
          })
      .publish();
  try {
    // Without the flags to replace or to queue: an owner keeps its name and we hear so at once.
    requestBusName(*state->connection, busName);
  } catch (const sdbus::Error& error) {
    throw std::runtime_error("the name " + busName + " is taken (" + error.getMessage() + ")");
  }
  state->connection->enterEventLoopAsync();
  return std::unique_ptr<ApplicationService>(new ApplicationService(std::move(state)));
}

namespace {

// Calls `call` with a proxy of the running owner of `busName`; see activateAction.
void callRunningOwner(const std::string& busName, const std::string& objectPath,
                      const std::optional<std::string>& busAddress, std::chrono::milliseconds timeout,
                      const std::function<void(sdbus::IProxy&)>& call) {
  try {
    auto connection = openSessionBus(busAddress, timeout);
    // The call itself would let the bus start the service; we only ever want the running owner.
    if (!nameHasOwner(*connection, busName, timeout)) throw std::runtime_error("nobody owns " + busName);
    // Declared after the connection, so the proxy is destroyed first.
    auto proxy = busProxy(*connection, busName, objectPath);
    call(*proxy);
  } catch (const sdbus::Error& error) {
    throw std::runtime_error(error.getMessage());
  }
}

}  // namespace

void activateAction(const std::string& busName, const std::string& objectPath, const std::string& action,
                    const BusDictionary& parameter, std::optional<std::string> busAddress,
                    std::chrono::milliseconds timeout) {
  std::vector<sdbus::Variant> parameters;
  // An empty dictionary is sent as no parameter at all, the form parameterOf reads back as empty.
  if (!parameter.empty()) {
    Dictionary dictionary;
    // The values are converted before a connection is opened, so one that cannot be sent throws
    // without any bus traffic.
    for (const auto& [key, value] : parameter) dictionary.emplace(key, write(value));
    parameters.emplace_back(dictionary);
  }
  callRunningOwner(busName, objectPath, busAddress, timeout, [&](sdbus::IProxy& proxy) {
    // With no result asked for, the call goes out as the statement ends and waits for the reply. A
    // refusal by the app comes back as an sdbus::Error, which callRunningOwner rethrows with only
    // its message. The last argument, the platform data, is sent empty.
    proxy.callMethod("ActivateAction")
        .onInterface(kInterface)
        .withArguments(action, parameters, Dictionary{});
  });
}

// Fails in the same way as activateAction: with nobody owning the name it throws and does not
// start the app.
void activate(const std::string& busName, const std::string& objectPath,
              std::optional<std::string> busAddress, std::chrono::milliseconds timeout) {
  callRunningOwner(busName, objectPath, busAddress, timeout, [](sdbus::IProxy& proxy) {
    proxy.callMethod("Activate").onInterface(kInterface).withArguments(Dictionary{});
  });
}

}  // namespace solvane::platform
