#include "platform/power_holds.h"

#include <sdbus-c++/sdbus-c++.h>

#include <fcntl.h>

#include "platform/bus_connection.h"
#include "platform/file_descriptor.h"
#include "platform/sdbus_compat.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace solvane::platform {

namespace {

// The holder logind and GNOME list for every hold the app takes: the app's name.
constexpr const char* kWho = SOLVANE_APP_NAME;
// GsmInhibitorFlag "suspend": blocks the session's idle suspend.
constexpr uint32_t kGnomeInhibitSuspend = 4;

// The reason shown beside the holder's name where a list names it already (Plasma's battery applet shows
// "Solvane: keep awake indefinitely", not the product twice).
std::string withoutHolder(const std::string& name) {
  const std::string prefix = std::string(kWho) + ": ";
  return name.size() > prefix.size() && name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

using Connection = std::unique_ptr<sdbus::IConnection>;

// The bus's own words for a failed call, without a closing full stop and at most about 500 bytes.
std::string busErrorText(const sdbus::Error& error) {
  std::string text = error.getMessage().empty() ? error.getName() : error.getMessage();
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // It goes into the state file and the status texts: a service's long message is cut at a character.
  constexpr size_t kMaxBytes = 500;
  if (text.size() > kMaxBytes) {
    size_t end = kMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end) + "\u2026";
  }
  return text.empty() ? "the bus gave no reason" : text;
}

// A cookie-based inhibit on the session bus (GNOME session manager, screen saver). Both services
// drop an inhibit when its caller's connection closes, so the connection lives as long as the hold.
class CookieInhibit : public PowerHold::Token {
 public:
  CookieInhibit(Connection connection, std::unique_ptr<sdbus::IProxy> proxy, std::string interface,
                std::string releaseMethod, uint32_t cookie, std::chrono::milliseconds timeout)
      : connection_(std::move(connection)),
        proxy_(std::move(proxy)),
        interface_(std::move(interface)),
        releaseMethod_(std::move(releaseMethod)),
        cookie_(cookie),
        timeout_(timeout) {}

  ~CookieInhibit() override {
    try {
      proxy_->callMethod(releaseMethod_).onInterface(interface_).withTimeout(timeout_).withArguments(cookie_);
    } catch (...) {
      // The service went away; closing the connection ends the inhibit in any case.
    }
  }

 private:
  Connection connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;  // uses connection_, so it is destroyed first
  std::string interface_;
  std::string releaseMethod_;
  uint32_t cookie_;
  std::chrono::milliseconds timeout_;
};

// The logind lock is the file descriptor logind handed out; closing it ends the lock. Every copy of
// it must be closed, so no program this process starts may inherit one.
class SystemHold : public PowerHold::Token {
 public:
  SystemHold(FileDescriptor lock, std::vector<std::unique_ptr<PowerHold::Token>> sessionInhibits)
      : lock_(std::move(lock)), sessionInhibits_(std::move(sessionInhibits)) {}

 private:
  FileDescriptor lock_;
  std::vector<std::unique_ptr<PowerHold::Token>> sessionInhibits_;
};

class LinuxPowerHolds : public PowerHolds {
 public:
  explicit LinuxPowerHolds(std::chrono::milliseconds callTimeout) : callTimeout_(callTimeout) {}

  PowerHold holdSystem(const std::string& name) override {
    // "idle" only: a "sleep" lock would also block a sleep the user or this program asks for.
    FileDescriptor lock;
    std::string refusal;
    if (!logindLock("idle", name, lock, refusal)) return PowerHold::refused(std::move(refusal));
    return PowerHold(std::make_unique<SystemHold>(std::move(lock), sessionInhibits(name)));
  }

  PowerHold holdLidSwitch(const std::string& name) override {
    FileDescriptor lock;
    std::string refusal;
    if (!logindLock("handle-lid-switch", name, lock, refusal)) return PowerHold::refused(std::move(refusal));
    return PowerHold(
        std::make_unique<SystemHold>(std::move(lock), std::vector<std::unique_ptr<PowerHold::Token>>{}));
  }

  PowerHold holdDisplay(const std::string& name) override {
    return PowerHold(cookieInhibit("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                   "org.freedesktop.ScreenSaver", "UnInhibit",
                                   [&](sdbus::IProxy& proxy, uint32_t& cookie) {
                                     proxy.callMethod("Inhibit")
                                         .onInterface("org.freedesktop.ScreenSaver")
                                         .withTimeout(callTimeout_)
                                         .withArguments(kWho, name)
                                         .storeResultsTo(cookie);
                                   }));
  }

 private:
  // A blocking logind lock of the kind `what`; false with the bus's words when none was handed out.
  bool logindLock(const char* what, const std::string& name, FileDescriptor& lock, std::string& refusal) {
    try {
      sdbus::UnixFd handedOut;
      auto connection = openBus(Bus::system, callTimeout_);
      auto proxy = busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
      proxy->callMethod("Inhibit")
          .onInterface("org.freedesktop.login1.Manager")
          .withTimeout(callTimeout_)
          .withArguments(what, kWho, name, "block")
          .storeResultsTo(handedOut);
      // sdbus-c++ keeps a plain dup() of the received descriptor, which a started program would inherit.
      if (handedOut.isValid()) lock = FileDescriptor(::fcntl(handedOut.get(), F_DUPFD_CLOEXEC, 3));
    } catch (const sdbus::Error& error) {
      refusal = busErrorText(error);
      return false;
    }
    if (!lock.valid()) refusal = "logind handed out no lock";
    return lock.valid();
  }

  // The desktops that suspend an idle session themselves do not honour a logind idle lock: GNOME's session
  // manager, and Plasma's power management through the freedesktop inhibit interface (which its battery
  // applet also lists). Each where the session offers it; the logind lock holds alone elsewhere.
  std::vector<std::unique_ptr<PowerHold::Token>> sessionInhibits(const std::string& name) {
    std::vector<std::unique_ptr<PowerHold::Token>> inhibits;
    if (auto gnome = gnomeInhibit(name)) inhibits.push_back(std::move(gnome));
    if (auto plasma = powerManagementInhibit(name)) inhibits.push_back(std::move(plasma));
    return inhibits;
  }

  std::unique_ptr<PowerHold::Token> powerManagementInhibit(const std::string& name) {
    return cookieInhibit("org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                         "org.freedesktop.PowerManagement.Inhibit", "UnInhibit",
                         [&](sdbus::IProxy& proxy, uint32_t& cookie) {
                           proxy.callMethod("Inhibit")
                               .onInterface("org.freedesktop.PowerManagement.Inhibit")
                               .withTimeout(callTimeout_)
                               .withArguments(kWho, withoutHolder(name))
                               .storeResultsTo(cookie);
                         });
  }

  std::unique_ptr<PowerHold::Token> gnomeInhibit(const std::string& name) {
    return cookieInhibit("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                         "Uninhibit", [&](sdbus::IProxy& proxy, uint32_t& cookie) {
                           proxy.callMethod("Inhibit")
                               .onInterface("org.gnome.SessionManager")
                               .withTimeout(callTimeout_)
                               .withArguments(kWho, uint32_t{0}, name, kGnomeInhibitSuspend)
                               .storeResultsTo(cookie);
                         });
  }

  template <typename Inhibit>
  std::unique_ptr<PowerHold::Token> cookieInhibit(const char* service, const char* path,
                                                  const std::string& interface,
                                                  const std::string& releaseMethod, Inhibit inhibit) {
    try {
      auto connection = openBus(Bus::session, callTimeout_);
      auto proxy = busProxy(*connection, service, path);
      uint32_t cookie = 0;
      inhibit(*proxy, cookie);
      return std::make_unique<CookieInhibit>(std::move(connection), std::move(proxy), interface,
                                             releaseMethod, cookie, callTimeout_);
    } catch (const sdbus::Error&) {
      return nullptr;
    }
  }

  std::chrono::milliseconds callTimeout_;
};

}  // namespace

std::unique_ptr<PowerHolds> makeLinuxPowerHolds(std::chrono::milliseconds callTimeout) {
  return std::make_unique<LinuxPowerHolds>(callTimeout);
}

PowerHolds& defaultPowerHolds() {
  // Never destroyed: holders may still release during static destruction.
  static PowerHolds* holds = makeLinuxPowerHolds().release();
  return *holds;
}

}  // namespace solvane::platform
