#include "platform/bus_connection.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IProxy.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/kept_bus_connections.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

using Connection = std::unique_ptr<sdbus::IConnection>;

// What the helper thread hands over; shared, so whichever side finishes last frees it.
struct Handover {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  Connection connection;
  std::exception_ptr error;
};

Connection openWithin(std::function<Connection()> open, std::chrono::milliseconds limit) {
  auto handover = std::make_shared<Handover>();
  std::thread helper;
  try {
    helper = std::thread([handover, open = std::move(open)] {
      Connection connection;
      std::exception_ptr error;
      try {
        connection = open();
      } catch (...) {
        error = std::current_exception();
      }
      std::unique_lock lock(handover->mutex);
      handover->done = true;
      if (handover->abandoned) {
        lock.unlock();
        return;  // the caller gave up: the connection closes here
      }
      handover->connection = std::move(connection);
      handover->error = error;
      handover->finished.notify_one();
    });
  } catch (const std::system_error& error) {
    throw busError("org.freedesktop.DBus.Error.NoMemory", error.what());
  }
  helper.detach();

  std::unique_lock lock(handover->mutex);
  if (!handover->finished.wait_for(lock, limit, [&] { return handover->done; })) {
    handover->abandoned = true;
    throw busError("org.freedesktop.DBus.Error.Timeout", "the bus did not answer in time");
  }
  if (handover->error) std::rethrow_exception(handover->error);
  // Calls made without a time-out of their own (a match rule's registration) get the same bound.
  handover->connection->setMethodCallTimeout(limit);
  return std::move(handover->connection);
}

// The connections the keepers share; never destroyed, so no keeper outlives it at exit.
struct Kept {
  std::mutex mutex;
  int keepers = 0;
  Connection system;
  Connection session;
};

Kept& kept() {
  static Kept* shared = new Kept;
  return *shared;
}

// False once the bus has closed the connection: sd-bus reports the closing as one last message,
// and fails every call after it.
bool stillOpen(sdbus::IConnection& connection) {
  try {
    for (int handled = 0; handled < 16 && processBusEvent(connection); ++handled) {
    }
    return true;
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace

KeptBusConnections::KeptBusConnections() {
  std::lock_guard lock(kept().mutex);
  ++kept().keepers;
}

KeptBusConnections::~KeptBusConnections() {
  Kept& shared = kept();
  Connection system, session;
  {
    std::lock_guard lock(shared.mutex);
    if (--shared.keepers > 0) return;
    system = std::move(shared.system);
    session = std::move(shared.session);
  }
}

void withBus(Bus bus, std::chrono::milliseconds limit, const std::function<void(sdbus::IConnection&)>& use) {
  Kept& shared = kept();
  std::unique_lock lock(shared.mutex);
  if (shared.keepers == 0) {
    lock.unlock();
    use(*openBus(bus, limit));
    return;
  }
  Connection& connection = bus == Bus::system ? shared.system : shared.session;
  const bool opened = connection == nullptr;
  if (opened) connection = openBus(bus, limit);
  try {
    use(*connection);
  } catch (const sdbus::Error&) {
    if (opened || stillOpen(*connection)) throw;
    connection.reset();
    connection = openBus(bus, limit);
    use(*connection);
  }
  // What `use` sent leaves now rather than with the next call, as it would when the connection closed.
  stillOpen(*connection);
}

Connection openBus(Bus bus, std::chrono::milliseconds limit) {
  if (bus == Bus::system) return openWithin([] { return sdbus::createSystemBusConnection(); }, limit);
  return openWithin([] { return sdbus::createSessionBusConnection(); }, limit);
}

Connection openBusAt(const std::string& address, std::chrono::milliseconds limit) {
  return openWithin([address] { return sdbus::createSessionBusConnectionWithAddress(address); }, limit);
}

Connection openSessionBus(const std::optional<std::string>& address, std::chrono::milliseconds limit) {
  return address ? openBusAt(*address, limit) : openBus(Bus::session, limit);
}

bool nameHasOwner(sdbus::IConnection& connection, const std::string& name,
                  std::chrono::milliseconds timeout) {
  auto bus = busProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  bool owned = false;
  bus->callMethod("NameHasOwner")
      .onInterface("org.freedesktop.DBus")
      .withTimeout(timeout)
      .withArguments(name)
      .storeResultsTo(owned);
  return owned;
}

}  // namespace solvane::platform
