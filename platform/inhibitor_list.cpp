#include "platform/inhibitor_list.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus_connection.h"
#include "platform/private_files.h"
#include "platform/sdbus_compat.h"

#include <algorithm>
#include <memory>

namespace solvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Spreads one time budget over all the calls of a listing, so a slow bus cannot stall the caller.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds budget) : end_(Clock::now() + budget) {}
  bool passed() const { return Clock::now() >= end_; }
  std::chrono::microseconds remaining() const {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(end_ - Clock::now());
    return std::max(left, std::chrono::microseconds(1000));
  }

 private:
  Clock::time_point end_;
};

std::chrono::milliseconds openLimit(const Deadline& deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remaining());
}

void appendLogind(std::vector<Inhibitor>& out, const Deadline& deadline) {
  try {
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> locks;
    withBus(Bus::system, openLimit(deadline), [&](sdbus::IConnection& connection) {
      auto proxy = busProxy(connection, "org.freedesktop.login1", "/org/freedesktop/login1");
      proxy->callMethod("ListInhibitors")
          .onInterface("org.freedesktop.login1.Manager")
          .withTimeout(deadline.remaining())
          .storeResultsTo(locks);
    });
    for (const auto& lock : locks) {
      Inhibitor inhibitor;
      inhibitor.source = Inhibitor::Source::logind;
      inhibitor.what = lock.get<0>();
      inhibitor.who = lock.get<1>();
      inhibitor.why = lock.get<2>();
      inhibitor.mode = lock.get<3>();
      inhibitor.uid = lock.get<4>();
      inhibitor.pid = lock.get<5>();
      inhibitor.processName = processName(inhibitor.pid);
      out.push_back(std::move(inhibitor));
    }
  } catch (const std::exception&) {
    // No system bus or no logind: nothing holds a lock that we can see.
  }
}

template <typename T>
T callGetter(sdbus::IConnection& connection, const std::string& path, const std::string& interface,
             const std::string& method, const Deadline& deadline) {
  auto proxy = busProxy(connection, "org.gnome.SessionManager", path);
  T result{};
  proxy->callMethod(method).onInterface(interface).withTimeout(deadline.remaining()).storeResultsTo(result);
  return result;
}

void appendGnomeInhibitors(std::vector<Inhibitor>& out, sdbus::IConnection& connection,
                           const std::vector<sdbus::ObjectPath>& paths, const Deadline& deadline) {
  const std::string inhibitorInterface = "org.gnome.SessionManager.Inhibitor";
  for (const sdbus::ObjectPath& path : paths) {
    if (deadline.passed()) break;
    // An inhibitor released between the listing and these calls is simply left out.
    try {
      Inhibitor inhibitor;
      inhibitor.source = Inhibitor::Source::gnomeSession;
      inhibitor.who = callGetter<std::string>(connection, path, inhibitorInterface, "GetAppId", deadline);
      inhibitor.why = callGetter<std::string>(connection, path, inhibitorInterface, "GetReason", deadline);
      inhibitor.flags = callGetter<uint32_t>(connection, path, inhibitorInterface, "GetFlags", deadline);
      auto client =
          callGetter<sdbus::ObjectPath>(connection, path, inhibitorInterface, "GetClientId", deadline);
      // Inhibitors taken without a registered session client ("/") carry no process.
      if (!client.empty() && client != "/") {
        try {
          inhibitor.pid = callGetter<uint32_t>(connection, client, "org.gnome.SessionManager.Client",
                                               "GetUnixProcessId", deadline);
        } catch (const sdbus::Error&) {
        }
      }
      if (inhibitor.pid != 0) inhibitor.processName = processName(inhibitor.pid);
      out.push_back(std::move(inhibitor));
    } catch (const sdbus::Error&) {
    }
  }
}

void appendGnomeSession(std::vector<Inhibitor>& out, const Deadline& deadline) {
  try {
    withBus(Bus::session, openLimit(deadline), [&](sdbus::IConnection& connection) {
      auto paths = callGetter<std::vector<sdbus::ObjectPath>>(
          connection, "/org/gnome/SessionManager", "org.gnome.SessionManager", "GetInhibitors", deadline);
      appendGnomeInhibitors(out, connection, paths, deadline);
    });
  } catch (const std::exception&) {
    // No session bus or no GNOME session manager.
  }
}

}  // namespace

std::vector<Inhibitor> listInhibitors(std::chrono::milliseconds budget) {
  Deadline deadline(budget);
  std::vector<Inhibitor> result;
  appendLogind(result, deadline);
  if (!deadline.passed()) appendGnomeSession(result, deadline);
  return result;
}

std::optional<std::string> processName(uint32_t pid) {
  if (pid == 0) return std::nullopt;
  std::optional<std::string> text = readTextFile("/proc/" + std::to_string(pid) + "/comm", 4096);
  if (!text) return std::nullopt;
  std::string name = text->substr(0, text->find('\n'));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace solvane::platform
