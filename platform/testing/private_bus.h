// Test support: a private D-Bus daemon in a scratch folder and helper services that run on it, so
// tests never touch the machine's own buses. Started and stopped by the test that uses them.
#ifndef SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_
#define SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_

#include <signal.h>

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane::test_support {

// A dbus-daemon of the session type listening on a socket in its own temporary folder. Given a
// services folder, the bus starts the services whose files lie there when they are called for, with
// this process's environment plus `environment` ("NAME=value" entries).
class PrivateBus {
 public:
  explicit PrivateBus(const std::optional<std::filesystem::path>& services = std::nullopt,
                      const std::vector<std::string>& environment = {}) {
    auto config = folder_.path() / "bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << (folder_.path() / "bus").string() << "</listen>\n"
        << (services ? "  <servicedir>" + services->string() + "</servicedir>\n" : std::string())
        << "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                 "--print-address"},
        environment, true);
    address_ = daemon_->firstLine();
    if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address");
  }

  const std::string& address() const { return address_; }

  // Stops the daemon with SIGSTOP: it keeps its socket but answers nothing, like a hung bus, until
  // thaw() (or the end of the bus) lets it run again.
  void freeze() { kill(daemon_->pid(), SIGSTOP); }
  void thaw() { kill(daemon_->pid(), SIGCONT); }

  // The process that owns the name; none when nobody does.
  std::optional<uint32_t> ownerProcess(const std::string& name) const {
    try {
      auto connection = sdbus::createSessionBusConnectionWithAddress(address_);
      auto proxy = platform::busProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      uint32_t pid = 0;
      proxy->callMethod("GetConnectionUnixProcessID")
          .onInterface("org.freedesktop.DBus")
          .withArguments(name)
          .storeResultsTo(pid);
      return pid;
    } catch (const sdbus::Error&) {
      return std::nullopt;
    }
  }

  bool hasOwner(const std::string& name) const {
    try {
      auto connection = sdbus::createSessionBusConnectionWithAddress(address_);
      auto proxy = platform::busProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      bool owned = false;
      proxy->callMethod("NameHasOwner")
          .onInterface("org.freedesktop.DBus")
          .withArguments(name)
          .storeResultsTo(owned);
      return owned;
    } catch (const sdbus::Error&) {
      return false;
    }
  }

 private:
  ScratchFolder folder_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

// python3-dbusmock with one of its templates (a name or a file), as the system bus service on `bus`.
// `parameters`, a JSON object, goes to the template's load().
class DBusMock {
 public:
  DBusMock(const PrivateBus& bus, const std::string& templateName, const std::string& busName,
           const std::string& parameters = "")
      : process_(arguments(templateName, parameters),
                 {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()}) {
    if (!waitUntil([&] { return bus.hasOwner(busName); })) throw std::runtime_error("dbusmock did not start");
  }

 private:
  static std::vector<std::string> arguments(const std::string& templateName, const std::string& parameters) {
    std::vector<std::string> result{"/usr/bin/python3", "-m", "dbusmock", "--template", templateName};
    if (!parameters.empty()) result.insert(result.end(), {"--parameters", parameters});
    return result;
  }

  ChildProcess process_;
};

// One notification that python3-dbusmock's notification_daemon took.
struct RecordedNotice {
  std::string title;
  std::string body;
  std::string icon;
};

// One method call that a dbusmock object took.
struct RecordedCall {
  std::string method;
  std::vector<sdbus::Variant> arguments;
};

// The calls that the dbusmock object `objectPath` of `service` on the bus at `address` took, oldest
// first.
inline std::vector<RecordedCall> recordedCalls(const std::string& address, const std::string& service,
                                               const std::string& objectPath) {
  using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = platform::busProxy(*connection, service, objectPath);
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  std::vector<RecordedCall> recorded;
  for (const Call& call : calls) recorded.push_back({.method = call.get<1>(), .arguments = call.get<2>()});
  return recorded;
}

// The arguments of each Notify call that the notification_daemon mock on the bus at `address` took,
// oldest first.
inline std::vector<std::vector<sdbus::Variant>> recordedNotifyCalls(const std::string& address) {
  std::vector<std::vector<sdbus::Variant>> notifies;
  for (RecordedCall& call :
       recordedCalls(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications")) {
    if (call.method == "Notify") notifies.push_back(std::move(call.arguments));
  }
  return notifies;
}

// The notifications that the notification_daemon mock on the bus at `address` took, oldest first.
inline std::vector<RecordedNotice> recordedNotices(const std::string& address) {
  std::vector<RecordedNotice> notices;
  for (const std::vector<sdbus::Variant>& arguments : recordedNotifyCalls(address)) {
    notices.push_back({.title = arguments[3].get<std::string>(),
                       .body = arguments[4].get<std::string>(),
                       .icon = arguments[2].get<std::string>()});
  }
  return notices;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_
