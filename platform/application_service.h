// The app's face on the user's session bus, the freedesktop way of starting an app and running one of
// its desktop actions: the app owns a well-known name and exports org.freedesktop.Application
// (Activate, Open, ActivateAction) at an object path. Launchers and docks call it for the desktop
// entry's actions, scripts call it with parameters, and the bus starts the app through its service
// file when nobody owns the name yet. A second copy of the app hands its action over with
// activateAction().
//
// The calls are served on a thread of the service's own; the handlers run there and must answer
// quickly, handing longer work on. The name is only ever asked for, never taken over: while another
// connection owns it, start() fails and that owner keeps it.
#ifndef SOLVANE_PLATFORM_APPLICATION_SERVICE_H_
#define SOLVANE_PLATFORM_APPLICATION_SERVICE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace solvane::platform {

// One value of an action's parameter dictionary (a{sv}): the D-Bus type signature it came with, and
// its value when it is one this layer reads. Every integer type that fits 64 signed bits becomes an
// int64_t; anything else (arrays, object paths, a too large "t") keeps only its signature.
struct BusValue {
  std::string signature;
  std::variant<std::monostate, bool, int64_t, double, std::string> value;

  friend bool operator==(const BusValue&, const BusValue&) = default;
};
using BusDictionary = std::map<std::string, BusValue>;

// Thrown by a handler to refuse a call: the caller gets org.freedesktop.DBus.Error.InvalidArgs with
// the message.
class ActivationRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a handler that has too much work waiting already: the caller gets
// org.freedesktop.DBus.Error.LimitsExceeded with the message, at once.
class ActivationBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ApplicationHandlers {
  // Activate: the app was started or brought up without an action.
  std::function<void()> activate;
  // ActivateAction: the action's name and its parameter, a dictionary (empty when the call gave none).
  std::function<void(const std::string& action, const BusDictionary& parameter)> activateAction;
};

class ApplicationService {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

  // Exports the interface at `objectPath`, then asks for `busName` on the session bus (`busAddress`,
  // else DBUS_SESSION_BUS_ADDRESS, else the user's standard bus); each bus call is bounded by
  // `timeout`. Throws std::runtime_error saying why when there is no bus or the name has an owner.
  static std::unique_ptr<ApplicationService> start(const std::string& busName, const std::string& objectPath,
                                                   ApplicationHandlers handlers,
                                                   std::optional<std::string> busAddress = std::nullopt,
                                                   std::chrono::milliseconds timeout = kDefaultTimeout);

  // Gives the name up and stops the bus thread; no handler is running or follows once this returns.
  ~ApplicationService();
  ApplicationService(const ApplicationService&) = delete;
  ApplicationService& operator=(const ApplicationService&) = delete;

  struct State;

 private:
  explicit ApplicationService(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// Calls ActivateAction(`action`, [parameter], {}) on the current owner of `busName`, with no
// parameter when the dictionary is empty. Never asks the bus to start anyone. Throws
// std::runtime_error with the bus's or the owner's message when there is no bus, no owner, a
// refusal, or no answer within `timeout`. An int64_t value is sent with the integer type its
// signature names ("i" when it names none).
void activateAction(const std::string& busName, const std::string& objectPath, const std::string& action,
                    const BusDictionary& parameter, std::optional<std::string> busAddress = std::nullopt,
                    std::chrono::milliseconds timeout = ApplicationService::kDefaultTimeout);
// Calls Activate({}) on the current owner of `busName`, the way a launcher brings a running app up;
// throws as activateAction does.
void activate(const std::string& busName, const std::string& objectPath,
              std::optional<std::string> busAddress = std::nullopt,
              std::chrono::milliseconds timeout = ApplicationService::kDefaultTimeout);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_APPLICATION_SERVICE_H_
