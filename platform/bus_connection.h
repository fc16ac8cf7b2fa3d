// Opening a D-Bus connection within a time limit. Opening waits for the bus daemon's handshake, and
// a daemon that has stopped answering (hung, or stopped by a signal) keeps sd-bus waiting for its
// own authentication time-out of 90 seconds. The app makes its bus calls on the GUI thread, which
// must never wait that long: the handshake runs on a helper thread and the caller gives up at the
// limit. A helper left behind finishes or fails on its own and drops what it got.
//
// Every connection of platform/ is opened here; each call on it carries its own time-out.
#ifndef SOLVANE_PLATFORM_BUS_CONNECTION_H_
#define SOLVANE_PLATFORM_BUS_CONNECTION_H_

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace solvane::platform {

enum class Bus { system, session };

// The limit for opening a connection where the caller names none.
inline constexpr std::chrono::milliseconds kBusOpenLimit{2000};

// A connection to the process's system or session bus (DBUS_SYSTEM_BUS_ADDRESS and
// DBUS_SESSION_BUS_ADDRESS when set), or to the bus at `address`; calls on it that name no time-out
// of their own are bounded by `limit` too. Throws sdbus::Error when the bus cannot be reached, or
// has not answered within `limit`.
std::unique_ptr<sdbus::IConnection> openBus(Bus bus, std::chrono::milliseconds limit = kBusOpenLimit);
std::unique_ptr<sdbus::IConnection> openBusAt(const std::string& address,
                                              std::chrono::milliseconds limit = kBusOpenLimit);
// The session bus, or the bus at `address` when one is given (tests hand in a private bus).
std::unique_ptr<sdbus::IConnection> openSessionBus(const std::optional<std::string>& address,
                                                   std::chrono::milliseconds limit = kBusOpenLimit);

// Runs `use` on a connection to the process's system or session bus: while a KeptBusConnections
// lives, the kept one (opened now when it is not yet open), else one opened for this call alone.
// When `use` fails on a kept connection the bus has dropped meanwhile, it runs once more on a
// connection opened anew. Throws what opening throws and what `use` throws; calls are serialized
// while connections are kept.
void withBus(Bus bus, std::chrono::milliseconds limit, const std::function<void(sdbus::IConnection&)>& use);

// Whether a running process owns `name` on `connection`. Asked of the bus itself because a call to
// the name would let the bus start an activatable service; callers want only a running owner.
// Throws sdbus::Error.
bool nameHasOwner(sdbus::IConnection& connection, const std::string& name,
                  std::chrono::milliseconds timeout = kBusOpenLimit);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_BUS_CONNECTION_H_
