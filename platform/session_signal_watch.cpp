/*
 * Subscribes to one session bus signal and runs a callback for it on a background thread. start
 * adds the match before the event loop runs, and the destructor ends the loop before it drops the
 * match.
 */
#include "platform/session_signal_watch.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

struct SessionSignalWatch::State {
  std::unique_ptr<sdbus::IConnection> connection;
  // Declared after the connection, so it is destroyed first when start fails part way.
  sdbus::Slot match;
};

SessionSignalWatch::SessionSignalWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

SessionSignalWatch::~SessionSignalWatch() {
  // Joins the bus thread before the match (and the callback it holds) goes away.
  state_->connection->leaveEventLoop();
  state_->match.reset();
}

std::unique_ptr<SessionSignalWatch> SessionSignalWatch::start(const std::string& interface,
                                                              const std::string& member,
                                                              std::function<void()> onSignal) {
  try {
    auto state = std::make_unique<State>();
    state->connection = openBus(Bus::session);
    std::string rule = "type='signal',interface='" + interface + "',member='" + member + "'";
    state->match = addBusMatch(*state->connection, rule,
                               [onSignal = std::move(onSignal)](sdbus::Message&) { onSignal(); });
    // From here onSignal may run, even before start has returned.
    state->connection->enterEventLoopAsync();
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<SessionSignalWatch>(new SessionSignalWatch(std::move(state)));
  } catch (const sdbus::Error&) {
    // A refused match also ends here, not only a missing bus.
    return nullptr;
  }
}

}  // namespace solvane::platform
