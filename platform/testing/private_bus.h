// Test support: a private D-Bus daemon in a temporary folder and helper processes that run on it, so
// tests never touch the machine's own buses. Started and stopped by the test that uses them. Brings in
// TempFolder and ScopedEnvironment from test_env.h.
#ifndef SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_
#define SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_env.h"

extern char** environ;

namespace solvane::test_support {

// A helper process that runs until the test ends; SIGTERM and a wait on destruction.
class ChildProcess {
 public:
  // `extraEnvironment` entries ("NAME=value") are added to this process's environment. With
  // `readFirstLine`, standard output is a pipe and its first line is kept in firstLine().
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
               bool readFirstLine = false) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    auto pointers = [](const std::vector<std::string>& strings) {
      std::vector<char*> result;
      for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));
      result.push_back(nullptr);
      return result;
    };
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(environment);

    int ends[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readFirstLine) {
      if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
      posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    }
    int error = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (readFirstLine) close(ends[1]);
    if (error != 0) {
      if (readFirstLine) close(ends[0]);
      throw std::runtime_error("cannot start " + argv[0]);
    }
    if (readFirstLine) {
      char c;
      while (read(ends[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
      close(ends[0]);
    }
  }
  ~ChildProcess() {
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a stopped child would hold the terminate until it runs again
    int status;
    waitpid(pid_, &status, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  const std::string& firstLine() const { return firstLine_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string firstLine_;
};

// Polls `condition` until it holds or `limit` has passed; returns its last value.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A dbus-daemon of the session type listening on a socket in its own temporary folder. Given a
// services folder, the bus starts the services whose files lie there when they are called for, with
// this process's environment plus `environment` ("NAME=value" entries).
class PrivateBus {
 public:
  explicit PrivateBus(const std::optional<std::filesystem::path>& services = std::nullopt,
                      const std::vector<std::string>& environment = {}) {
    auto config = folder_.path() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << (folder_.path() / "bus").string()
                          << "</listen>\n"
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
      auto proxy = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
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
      auto proxy = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      bool owned = false;
      proxy->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(name).storeResultsTo(owned);
      return owned;
    } catch (const sdbus::Error&) {
      return false;
    }
  }

 private:
  TempFolder folder_;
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

// The notifications that the notification_daemon mock on the bus at `address` took, oldest first.
inline std::vector<RecordedNotice> recordedNotices(const std::string& address) {
  using Call = sdbus::Struct<uint64_t, std::string, std::vector<sdbus::Variant>>;
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  auto proxy = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
  std::vector<Call> calls;
  proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  std::vector<RecordedNotice> notices;
  for (const Call& call : calls) {
    if (call.get<1>() != "Notify") continue;
    const std::vector<sdbus::Variant>& arguments = call.get<2>();
    notices.push_back({.title = arguments[3].get<std::string>(),
                       .body = arguments[4].get<std::string>(),
                       .icon = arguments[2].get<std::string>()});
  }
  return notices;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_PRIVATE_BUS_H_
