#include "platform/session_shutdown.h"

#include <sdbus-c++/sdbus-c++.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

using Connection = std::unique_ptr<sdbus::IConnection>;

// One session manager's shutdown call, asked without a confirmation dialog of its own where the
// interface offers that: Solvane's one-minute warning has already asked the user.
struct SessionManagerCall {
  const char* name;  // in a sentence's words
  const char* service;
  const char* objectPath;
  const char* interface;
  std::function<void(sdbus::IProxy&, const char* interface, std::chrono::milliseconds timeout)> call;
};

void callWithoutArguments(sdbus::IProxy& proxy, const char* interface, const char* method,
                          std::chrono::milliseconds timeout) {
  proxy.callMethod(method).onInterface(interface).withTimeout(timeout);
}

// In the order they are tried; the first whose service has a running owner takes the shutdown.
const std::array<SessionManagerCall, 4>& sessionManagerCalls() {
  static const std::array<SessionManagerCall, 4> calls{{
      // Plasma 5.25 and later (plasma-workspace's org.kde.Shutdown.xml): logoutAndShutdown ends the
      // session without a prompt (the prompting variant is org.kde.LogoutPrompt).
      {"KDE Plasma's session manager", "org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown",
       [](sdbus::IProxy& proxy, const char* interface, std::chrono::milliseconds timeout) {
         callWithoutArguments(proxy, interface, "logoutAndShutdown", timeout);
       }},
      // Older Plasma (ksmserver's org.kde.KSMServerInterface.xml): logout(confirm, type, mode) with
      // KWorkSpace's ShutdownConfirmNo (0), ShutdownTypeHalt (2), ShutdownModeForceNow (2).
      {"KDE Plasma's session manager", "org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface",
       [](sdbus::IProxy& proxy, const char* interface, std::chrono::milliseconds timeout) {
         proxy.callMethod("logout").onInterface(interface).withTimeout(timeout).withArguments(0, 2, 2);
       }},
      // xfce4-session's xfsm-manager-dbus.xml: Shutdown(allow_save) shows no dialog (Logout has the
      // show_dialog flag); allow_save lets the session be saved as it ends.
      {"Xfce's session manager", "org.xfce.SessionManager", "/org/xfce/SessionManager",
       "org.xfce.Session.Manager",
       [](sdbus::IProxy& proxy, const char* interface, std::chrono::milliseconds timeout) {
         proxy.callMethod("Shutdown").onInterface(interface).withTimeout(timeout).withArguments(true);
       }},
      // GNOME and the desktops that serve its interface (MATE, Cinnamon, Budgie). mate-session's
      // org.gnome.SessionManager.xml documents RequestShutdown as "a shutdown with no dialog";
      // gnome-session's own org.gnome.SessionManager.xml has only Shutdown ("Request a shutdown
      // dialog": GNOME Shell's dialog, which powers off by itself when its countdown ends unless an
      // app holds the logout back; Logout's no-confirmation mode 1 ends the session only).
      {"GNOME's session manager", "org.gnome.SessionManager", "/org/gnome/SessionManager",
       "org.gnome.SessionManager",
       [](sdbus::IProxy& proxy, const char* interface, std::chrono::milliseconds timeout) {
         try {
           callWithoutArguments(proxy, interface, "RequestShutdown", timeout);
         } catch (const sdbus::Error& error) {
           if (error.getName() != "org.freedesktop.DBus.Error.UnknownMethod") throw;
           callWithoutArguments(proxy, interface, "Shutdown", timeout);
         }
       }},
  }};
  return calls;
}

// The bus's own words for a failed call, without a closing full stop.
std::string busErrorText(const sdbus::Error& error) {
  std::string text = error.getMessage().empty() ? error.getName() : error.getMessage();
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text.empty() ? "the bus gave no reason" : text;
}

// A call that got no answer in time: sd-bus words it as a time-out or as no reply.
bool unanswered(const sdbus::Error& error) {
  return error.getName() == "org.freedesktop.DBus.Error.Timeout" ||
         error.getName() == "org.freedesktop.DBus.Error.NoReply";
}

Connection openSystemBus(const std::optional<std::string>& address) {
  return address ? openBusAt(*address) : openBus(Bus::system);
}

const SessionManagerCall* runningSessionManager(sdbus::IConnection& session) {
  for (const SessionManagerCall& call : sessionManagerCalls()) {
    if (nameHasOwner(session, call.service)) return &call;
  }
  return nullptr;
}

// Without a session bus there is no desktop session to end.
Connection sessionBusOrNone(const ShutdownBuses& buses) {
  try {
    return openSessionBus(buses.session);
  } catch (const sdbus::Error&) {
    return nullptr;
  }
}

ShutdownHandler powerOffThroughLogind(const ShutdownBuses& buses) {
  const ShutdownHandler logind{.name = "logind", .asksApps = false};
  Connection system;
  try {
    system = openSystemBus(buses.system);
  } catch (const sdbus::Error& error) {
    throw ShutdownRefused("Solvane could not reach logind on the system bus: " + busErrorText(error) + ".");
  }
  try {
    auto proxy = busProxy(*system, "org.freedesktop.login1", "/org/freedesktop/login1");
    // Not interactive: nobody may be there to answer a password prompt.
    proxy->callMethod("PowerOff")
        .onInterface("org.freedesktop.login1.Manager")
        .withTimeout(buses.answerWithin)
        .withArguments(false);
  } catch (const sdbus::Error& error) {
    if (error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner")
      throw ShutdownRefused("Solvane could not reach logind on the system bus: " + busErrorText(error) + ".");
    throw ShutdownRefused("logind refused to power off: " + busErrorText(error) + ".");
  }
  return logind;
}

}  // namespace

std::optional<ShutdownHandler> sessionManager(const ShutdownBuses& buses) {
  Connection session = sessionBusOrNone(buses);
  if (!session) return std::nullopt;
  try {
    if (const SessionManagerCall* call = runningSessionManager(*session))
      return ShutdownHandler{.name = call->name, .asksApps = true};
  } catch (const sdbus::Error&) {
  }
  return std::nullopt;
}

ShutdownHandler requestShutdown(const ShutdownBuses& buses) {
  Connection session = sessionBusOrNone(buses);
  const SessionManagerCall* call = nullptr;
  if (session) {
    try {
      call = runningSessionManager(*session);
    } catch (const sdbus::Error&) {
      // A session bus that does not answer has no session manager to ask.
    }
  }
  if (!call) return powerOffThroughLogind(buses);

  const ShutdownHandler handler{.name = call->name, .asksApps = true};
  try {
    auto proxy = busProxy(*session, call->service, call->objectPath);
    call->call(*proxy, call->interface, buses.answerWithin);
  } catch (const sdbus::Error& error) {
    // GNOME answers only when the session has ended or was kept: no answer yet means it is ending.
    if (unanswered(error)) return handler;
    throw ShutdownRefused(handler.name + " refused to shut down: " + busErrorText(error) + ".");
  }
  return handler;
}

}  // namespace solvane::platform
