// Test support: python3-dbusmock's logind on a private bus, holding each lock for the process that
// took it as logind does (the template alone reports one made-up pid for all), and locks taken by
// real systemd-inhibit processes. The test's own environment must point DBUS_SYSTEM_BUS_ADDRESS at
// the bus before it takes a lock: systemd-inhibit inherits it.
#ifndef SOLVANE_PLATFORM_TESTING_PRIVATE_LOGIND_H_
#define SOLVANE_PLATFORM_TESTING_PRIVATE_LOGIND_H_

#include <sdbus-c++/sdbus-c++.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane::test_support {

// logind's Inhibit as the template has it, with the caller's pid and uid from the bus.
inline constexpr const char* kLogindByCallerTemplate = R"(from dbusmock.templates.logind import *
import os
import dbus
from gi.repository import GLib
from dbusmock import mockobject


@dbus.service.method(MAIN_IFACE, in_signature='ssss', out_signature='h', sender_keyword='sender')
def Inhibit(self, what, who, why, mode, sender=None):
    if not hasattr(mockobject, 'inhibitors'):
        mockobject.inhibitors = []
    bus = self.connection.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus')
    pid = int(bus.GetConnectionUnixProcessID(sender, dbus_interface='org.freedesktop.DBus'))
    uid = int(bus.GetConnectionUnixUser(sender, dbus_interface='org.freedesktop.DBus'))
    fd_r, fd_w = os.pipe()
    inhibitor = (what, who, why, mode, uid, pid)
    mockobject.inhibitors.append(inhibitor)

    def dropped(fd, cond):
        os.close(fd)
        mockobject.inhibitors.remove(inhibitor)
        return False

    GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, fd_r, GLib.IO_HUP, dropped)
    GLib.idle_add(os.close, fd_w)
    return fd_w
)";

class PrivateLogind {
 public:
  PrivateLogind()
      : templateFile_(writeTemplate(folder_.path())),
        mock_(std::make_unique<DBusMock>(bus_, templateFile_.string(), "org.freedesktop.login1")) {}

  const std::string& address() const { return bus_.address(); }

  // The pids of the locks held now, in logind's order.
  std::vector<uint32_t> lockHolders() const {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus_.address());
    auto proxy = platform::busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> locks;
    proxy->callMethod("ListInhibitors").onInterface("org.freedesktop.login1.Manager").storeResultsTo(locks);
    std::vector<uint32_t> pids;
    for (const auto& lock : locks) pids.push_back(lock.get<5>());
    return pids;
  }

 private:
  static std::filesystem::path writeTemplate(const std::filesystem::path& folder) {
    std::filesystem::path file = folder / "logind_by_caller.py";
    std::ofstream(file) << kLogindByCallerTemplate;
    return file;
  }

  ScratchFolder folder_;
  PrivateBus bus_;
  std::filesystem::path templateFile_;
  std::unique_ptr<DBusMock> mock_;
};

// `systemd-inhibit <options> sleep 600`: a lock held by that process until the object goes. Returns
// once logind lists it, so locks taken one after another are listed in that order.
class InhibitLock {
 public:
  InhibitLock(const PrivateLogind& logind, std::vector<std::string> options)
      : process_(std::make_unique<TestProcess>(kProgram, arguments(std::move(options)))) {
    const auto pid = static_cast<uint32_t>(process_->pid());
    if (!waitUntil([&] {
          for (uint32_t holder : logind.lockHolders()) {
            if (holder == pid) return true;
          }
          return false;
        }))
      throw std::runtime_error("systemd-inhibit took no lock");
  }

  pid_t pid() const { return process_->pid(); }

  static bool available() { return std::filesystem::exists(kProgram); }

 private:
  static constexpr const char* kProgram = "/usr/bin/systemd-inhibit";

  static std::vector<std::string> arguments(std::vector<std::string> options) {
    std::vector<std::string> argv{"systemd-inhibit"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"sleep", "600"});
    return argv;
  }

  std::unique_ptr<TestProcess> process_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_PRIVATE_LOGIND_H_
