// Test support: stand-ins for the desktop session managers' shutdown interfaces. Each is a
// python3-dbusmock object on a private bus that records the calls it takes and, when told, refuses
// them the way a session manager does or answers late the way GNOME's does.
#ifndef SOLVANE_PLATFORM_TESTING_SESSION_MANAGER_STAND_IN_H_
#define SOLVANE_PLATFORM_TESTING_SESSION_MANAGER_STAND_IN_H_

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/private_bus.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

struct StandInMethod {
  std::string name;
  std::string inSignature;
};

// One session manager's shutdown interface as the bus shows it.
struct SessionManagerInterface {
  std::string desktop;  // for a test's trace
  std::string service;
  std::string objectPath;
  std::string interface;
  std::vector<StandInMethod> methods;
};

inline const std::vector<SessionManagerInterface>& sessionManagerInterfaces() {
  static const std::vector<SessionManagerInterface> interfaces{
      {.desktop = "KDE Plasma",
       .service = "org.kde.Shutdown",
       .objectPath = "/Shutdown",
       .interface = "org.kde.Shutdown",
       .methods = {{"logoutAndShutdown", ""}, {"logout", ""}, {"logoutAndReboot", ""}}},
      {.desktop = "KDE Plasma before 5.25",
       .service = "org.kde.ksmserver",
       .objectPath = "/KSMServer",
       .interface = "org.kde.KSMServerInterface",
       .methods = {{"logout", "iii"}}},
      {.desktop = "Xfce",
       .service = "org.xfce.SessionManager",
       .objectPath = "/org/xfce/SessionManager",
       .interface = "org.xfce.Session.Manager",
       .methods = {{"Shutdown", "b"}, {"Logout", "bb"}}},
      {.desktop = "MATE",
       .service = "org.gnome.SessionManager",
       .objectPath = "/org/gnome/SessionManager",
       .interface = "org.gnome.SessionManager",
       .methods = {{"RequestShutdown", ""}, {"Shutdown", ""}, {"Logout", "u"}}},
      {.desktop = "GNOME",
       .service = "org.gnome.SessionManager",
       .objectPath = "/org/gnome/SessionManager",
       .interface = "org.gnome.SessionManager",
       .methods = {{"Shutdown", ""}, {"Logout", "u"}}},
  };
  return interfaces;
}

inline const SessionManagerInterface& sessionManagerInterface(const std::string& desktop) {
  for (const SessionManagerInterface& one : sessionManagerInterfaces()) {
    if (one.desktop == desktop) return one;
  }
  throw std::invalid_argument("no session manager for " + desktop);
}

// How the stand-in answers every call.
struct StandInAnswer {
  // A D-Bus error name to refuse with; empty: the call is taken.
  std::string refuseWith;
  std::string refusal = "Logout has been locked down";
  // Seconds before the answer, like GNOME, which answers once the session has ended.
  double answerAfter = 0;
};

class SessionManagerStandIn {
 public:
  SessionManagerStandIn(const PrivateBus& bus, SessionManagerInterface interface, StandInAnswer answer = {})
      : address_(bus.address()), interface_(std::move(interface)) {
    const auto file = folder_.path() / "session_manager.py";
    std::string code;
    if (answer.answerAfter > 0)
      code += "import time; time.sleep(" + std::to_string(answer.answerAfter) + ")\n";
    if (!answer.refuseWith.empty())
      code +=
          "raise dbus.exceptions.DBusException('" + answer.refusal + "', name='" + answer.refuseWith + "')\n";
    std::ofstream out(file);
    out << "import dbus\n"
        << "BUS_NAME = '" << interface_.service << "'\n"
        << "MAIN_OBJ = '" << interface_.objectPath << "'\n"
        << "MAIN_IFACE = '" << interface_.interface << "'\n"
        << "SYSTEM_BUS = False\n"
        << "CODE = " << pythonString(code) << "\n"
        << "def load(mock, parameters):\n";
    for (const StandInMethod& method : interface_.methods)
      out << "    mock.AddMethod(MAIN_IFACE, '" << method.name << "', '" << method.inSignature
          << "', '', CODE)\n";
    out.close();
    mock_ = std::make_unique<DBusMock>(bus, file.string(), interface_.service);
  }

  // The calls it took, oldest first.
  std::vector<RecordedCall> calls() const {
    return recordedCalls(address_, interface_.service, interface_.objectPath);
  }

 private:
  static std::string pythonString(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
      if (c == '\n') {
        quoted += "\\n";
      } else {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
      }
    }
    return quoted + "'";
  }

  ScratchFolder folder_;
  std::string address_;
  SessionManagerInterface interface_;
  std::unique_ptr<DBusMock> mock_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_SESSION_MANAGER_STAND_IN_H_
