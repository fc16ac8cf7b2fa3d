#include "platform/tray_host_watch.h"

#include <sdbus-c++/sdbus-c++.h>

#include <mutex>
#include <vector>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

namespace {

// Whether a running watcher has a host registered, asked on `connection`; false when it cannot say.
bool hostRegistered(sdbus::IConnection& connection, std::chrono::milliseconds timeout) {
  try {
    // Never let the bus start a watcher: only a running one has hosts.
    if (!nameHasOwner(connection, kWatcher, timeout)) return false;
    auto watcher = busProxy(connection, kWatcher, kWatcherPath);
    sdbus::Variant registered;
    watcher->callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withTimeout(timeout)
        .withArguments(std::string(kWatcher), std::string("IsStatusNotifierHostRegistered"))
        .storeResultsTo(registered);
    return registered.containsValueOfType<bool>() && registered.get<bool>();
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace

bool statusNotifierHostPresent(const std::optional<std::string>& busAddress,
                               std::chrono::milliseconds timeout) {
  try {
    return hostRegistered(*openSessionBus(busAddress, timeout), timeout);
  } catch (const sdbus::Error&) {
    return false;
  }
}

struct TrayHostWatch::State {
  std::optional<std::string> busAddress;
  std::chrono::milliseconds timeout{};
  std::function<void(bool)> onChange;
  std::atomic<bool> present = false;
  std::mutex asking;  // one question at a time, so answers arrive in order
  std::unique_ptr<sdbus::IConnection> connection;
  std::vector<sdbus::Slot> matches;

  void report(bool now) {
    if (present.exchange(now) != now && onChange) onChange(now);
  }
  // The signals only say that something changed; the watcher's property is the answer. Asked on a
  // connection of its own: a call on the watch's connection from its own thread would wait on itself.
  void askAgain() {
    std::lock_guard lock(asking);
    report(statusNotifierHostPresent(busAddress, timeout));
  }
};

TrayHostWatch::TrayHostWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

TrayHostWatch::~TrayHostWatch() {
  // Joins the bus thread before the matches (and the callback they hold) go away.
  state_->connection->leaveEventLoop();
  state_->matches.clear();
}

bool TrayHostWatch::hostPresent() const { return state_->present; }

std::unique_ptr<TrayHostWatch> TrayHostWatch::start(std::function<void(bool)> onChange,
                                                    std::optional<std::string> busAddress,
                                                    std::chrono::milliseconds timeout) {
  try {
    auto state = std::make_unique<State>();
    state->busAddress = busAddress;
    state->timeout = timeout;
    state->connection = openSessionBus(busAddress, timeout);
    State* raw = state.get();
    const std::string watcher(kWatcher);
    state->matches.push_back(addBusMatch(
        *state->connection,
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
        "arg0='" +
            watcher + "'",
        [raw](sdbus::Message& message) {
          std::string name, oldOwner, newOwner;
          message >> name >> oldOwner >> newOwner;
          // A watcher that has just come has no host yet; the host's registration follows.
          if (newOwner.empty()) {
            raw->report(false);
          } else {
            raw->askAgain();
          }
        }));
    for (const char* member : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
      state->matches.push_back(
          addBusMatch(*state->connection, "type='signal',interface='" + watcher + "',member='" + member + "'",
                      [raw](sdbus::Message&) { raw->askAgain(); }));
    }
    // Asked on the watch's own connection while its loop is not running yet; signals that come
    // meanwhile wait in its queue.
    state->present = hostRegistered(*state->connection, timeout);
    state->onChange = std::move(onChange);
    state->connection->enterEventLoopAsync();
    return std::unique_ptr<TrayHostWatch>(new TrayHostWatch(std::move(state)));
  } catch (const sdbus::Error&) {
    return nullptr;
  }
}

}  // namespace solvane::platform
