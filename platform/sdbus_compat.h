// The calls of sdbus-c++ whose spelling differs between its releases 1 (Debian 12, Ubuntu 24.04) and
// 2 (Debian 13): release 2 wants typed names (service, object path, error name), registers an
// object's members as one table, hands messages to handlers by value and failures to reply handlers
// as an optional. Code that uses the bus writes these calls through the wrappers here, so that the
// one source builds against either; everything else of sdbus-c++ is spelled the same in both.
#ifndef SOLVANE_PLATFORM_SDBUS_COMPAT_H_
#define SOLVANE_PLATFORM_SDBUS_COMPAT_H_

#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Release 2 brought the member tables in a header of their own.
#if __has_include(<sdbus-c++/VTableItems.h>)
#define SOLVANE_SDBUS_2 1
#else
#define SOLVANE_SDBUS_2 0
#endif

namespace solvane::platform {

inline sdbus::Error busError(const std::string& name, const std::string& message) {
#if SOLVANE_SDBUS_2
  return sdbus::Error(sdbus::Error::Name(name), message);
#else
  return sdbus::Error(name, message);
#endif
}

inline std::unique_ptr<sdbus::IProxy> busProxy(sdbus::IConnection& connection, const std::string& service,
                                               const std::string& objectPath) {
#if SOLVANE_SDBUS_2
  return sdbus::createProxy(connection, sdbus::ServiceName(service), sdbus::ObjectPath(objectPath));
#else
  return sdbus::createProxy(connection, service, objectPath);
#endif
}

inline std::unique_ptr<sdbus::IObject> busObject(sdbus::IConnection& connection,
                                                 const std::string& objectPath) {
  return sdbus::createObject(connection, sdbus::ObjectPath(objectPath));
}

inline void requestBusName(sdbus::IConnection& connection, const std::string& name) {
#if SOLVANE_SDBUS_2
  connection.requestName(sdbus::ServiceName(name));
#else
  connection.requestName(name);
#endif
}

inline void releaseBusName(sdbus::IConnection& connection, const std::string& name) {
#if SOLVANE_SDBUS_2
  connection.releaseName(sdbus::ServiceName(name));
#else
  connection.releaseName(name);
#endif
}

// Calls `handler` with each message on `connection` that matches `rule`, for as long as the returned
// slot lives.
[[nodiscard]] inline sdbus::Slot addBusMatch(sdbus::IConnection& connection, const std::string& rule,
                                             std::function<void(sdbus::Message&)> handler) {
#if SOLVANE_SDBUS_2
  return connection.addMatch(
      rule, [handler = std::move(handler)](sdbus::Message message) { handler(message); }, sdbus::return_slot);
#else
  return connection.addMatch(rule, std::move(handler));
#endif
}

// Handles one message that has arrived on `connection` and sends what waits to go, without
// blocking; false when there was nothing to handle. Throws sdbus::Error once the bus has closed it.
inline bool processBusEvent(sdbus::IConnection& connection) {
#if SOLVANE_SDBUS_2
  return connection.processPendingEvent();
#else
  return connection.processPendingRequest();
#endif
}

// The D-Bus signature of what `variant` holds, as a string on both releases (release 2 gives a
// pointer, which a comparison with a literal would compare as an address).
inline std::string valueTypeOf(const sdbus::Variant& variant) { return std::string(variant.peekValueType()); }

// What the handler of an asynchronous call's reply gets as its first argument: empty, or the error.
#if SOLVANE_SDBUS_2
using BusReplyError = std::optional<sdbus::Error>;
#else
using BusReplyError = const sdbus::Error*;
#endif

// One interface of an exported object, its members added one by one and published together. An
// object exports one interface through this: release 1 publishes all of an object's interfaces at
// once and refuses to publish one a second time.
class BusInterface {
 public:
  BusInterface(sdbus::IObject& object, std::string name) : object_(object), name_(std::move(name)) {}

  template <typename Function>
  BusInterface& method(const std::string& name, Function&& body) {
#if SOLVANE_SDBUS_2
    members_.push_back(sdbus::registerMethod(name).implementedAs(std::forward<Function>(body)));
#else
    object_.registerMethod(name).onInterface(name_).implementedAs(std::forward<Function>(body));
#endif
    return *this;
  }

  // A signal without arguments.
  BusInterface& signal(const std::string& name) {
#if SOLVANE_SDBUS_2
    members_.push_back(sdbus::registerSignal(name));
#else
    object_.registerSignal(name).onInterface(name_);
#endif
    return *this;
  }

  // A read-only property.
  template <typename Getter>
  BusInterface& property(const std::string& name, Getter&& getter) {
#if SOLVANE_SDBUS_2
    members_.push_back(sdbus::registerProperty(name).withGetter(std::forward<Getter>(getter)));
#else
    object_.registerProperty(name).onInterface(name_).withGetter(std::forward<Getter>(getter));
#endif
    return *this;
  }

  // Makes the members callable on the bus.
  void publish() {
#if SOLVANE_SDBUS_2
    object_.addVTable(std::move(members_)).forInterface(name_);
    members_.clear();
#else
    object_.finishRegistration();
#endif
  }

 private:
  sdbus::IObject& object_;
  std::string name_;
#if SOLVANE_SDBUS_2
  std::vector<sdbus::VTableItem> members_;
#endif
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_SDBUS_COMPAT_H_
