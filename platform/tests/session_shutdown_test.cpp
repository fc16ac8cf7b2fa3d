// requestShutdown against stand-ins: each desktop's session manager on a private session bus, and
// dbusmock's logind on a private system bus, so no test can power the machine off.
#include "platform/session_shutdown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/session_manager_stand_in.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using test_support::DBusMock;
using test_support::PrivateBus;
using test_support::RecordedCall;
using test_support::SessionManagerStandIn;
using test_support::StandInAnswer;

// Reduces recorded calls to their names, so that one comparison checks which calls were made, how
// many and in what order.
std::vector<std::string> methods(const std::vector<RecordedCall>& calls) {
  std::vector<std::string> names;
  for (const RecordedCall& call : calls) names.push_back(call.method);
  return names;
}

// Asks the mock on the private system bus what it was called with; an empty result proves that
// logind was left alone.
std::vector<RecordedCall> logindCalls(const PrivateBus& system) {
  return test_support::recordedCalls(system.address(), "org.freedesktop.login1", "/org/freedesktop/login1");
}

class SessionShutdownTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so machines without the bus daemon or
  // Python, which the mock is written in, report a skip and not a failure.
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
      GTEST_SKIP() << "no dbus-daemon";
  }

  ShutdownBuses buses() const { return {.session = session_.address(), .system = system_.address()}; }

  // The test framework builds a new fixture for each test, so names and recorded calls on these
  // buses do not carry over from one test to the next.
  PrivateBus session_;
  PrivateBus system_;
};

TEST_F(SessionShutdownTest, EachDesktopsSessionManagerIsAskedWithoutADialogAndLogindIsNot) {
  struct Case {
    std::string desktop;
    std::string method;
    std::string arguments;  // as the call carried them
    std::string handler;
  };
  // Where arguments is left out it is empty, which means that the call has to carry none.
  const Case cases[] = {
      {.desktop = "KDE Plasma", .method = "logoutAndShutdown", .handler = "KDE Plasma's session manager"},
      {.desktop = "KDE Plasma before 5.25",
       .method = "logout",
       .arguments = "0 2 2",
       .handler = "KDE Plasma's session manager"},
      {.desktop = "Xfce", .method = "Shutdown", .arguments = "1", .handler = "Xfce's session manager"},
      {.desktop = "MATE", .method = "RequestShutdown", .handler = "GNOME's session manager"},
      // GNOME's interface has no shutdown without its dialog: the dialog's own countdown goes on.
      {.desktop = "GNOME", .method = "Shutdown", .handler = "GNOME's session manager"},
  };
  // One mock serves all the rounds, so the single check after the loop covers every desktop.
  DBusMock logind(system_, "logind", "org.freedesktop.login1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    const test_support::SessionManagerInterface& interface = test_support::sessionManagerInterface(c.desktop);
    // MATE's and GNOME's stand-ins take the same name: the one before must be gone.
    ASSERT_TRUE(test_support::waitUntil([&] { return !session_.hasOwner(interface.service); }));
    // Lives for one round only; its end releases the bus name that the next round waits for.
    SessionManagerStandIn standIn(session_, interface);

    // Looks up who would be asked, without asking. The list of calls checked further down holds
    // just the one made by requestShutdown, so a lookup that already sent a shutdown would show up
    // there.
    const std::optional<ShutdownHandler> ahead = sessionManager(buses());
    ASSERT_TRUE(ahead.has_value());
    EXPECT_EQ(ahead->name, c.handler);

    const ShutdownHandler handler = requestShutdown(buses());
    EXPECT_EQ(handler.name, c.handler);
    EXPECT_TRUE(handler.asksApps);
    const std::vector<RecordedCall> calls = standIn.calls();
    // This has to be an assertion that ends the test, as calls[0] is read next and would not exist
    // in an empty list.
    ASSERT_EQ(methods(calls), std::vector<std::string>{c.method});
    std::string arguments;
    for (const sdbus::Variant& argument : calls[0].arguments) {
      if (!arguments.empty()) arguments += ' ';
      // The arguments are either booleans or 32-bit integers, and both are written as numbers
      // joined by blanks: Xfce's true becomes "1", and the three integers for older Plasma become
      // "0 2 2".
      arguments += argument.containsValueOfType<bool>() ? std::to_string(argument.get<bool>())
                                                        : std::to_string(argument.get<int32_t>());
    }
    EXPECT_EQ(arguments, c.arguments);
  }
  EXPECT_EQ(methods(logindCalls(system_)), std::vector<std::string>{});
}

TEST_F(SessionShutdownTest, WithoutASessionManagerLogindPowersOffWithoutAPrompt) {
  DBusMock logind(system_, "logind", "org.freedesktop.login1");
  // Nobody on the session bus owns a session manager's name, so there is no handler to announce
  // and the request goes on to logind.
  EXPECT_EQ(sessionManager(buses()), std::nullopt);

  const ShutdownHandler handler = requestShutdown(buses());
  EXPECT_EQ(handler.name, "logind");
  EXPECT_FALSE(handler.asksApps);
  const std::vector<RecordedCall> calls = logindCalls(system_);
  ASSERT_EQ(methods(calls), std::vector<std::string>{"PowerOff"});
  // PowerOff takes one boolean that says whether the user may be asked to authenticate; false
  // means no prompt.
  EXPECT_FALSE(calls[0].arguments.at(0).get<bool>());
}

TEST_F(SessionShutdownTest, ARefusalOrAnUnreachableLogindIsASentenceAndNothingElseIsAsked) {
  DBusMock logind(system_, "logind", "org.freedesktop.login1");
  SessionManagerStandIn refusing(session_, test_support::sessionManagerInterface("GNOME"),
                                 {.refuseWith = "org.gnome.SessionManager.Error.LockedDown"});
  try {
    requestShutdown(buses());
    // Reached only if nothing was thrown. It records the failure without leaving the test, so the
    // checks on the recorded calls still run.
    ADD_FAILURE() << "a refusal was taken for a shutdown";
  } catch (const ShutdownRefused& refused) {
    EXPECT_STREQ(refused.what(),
                 "GNOME's session manager refused to shut down: Logout has been locked down.");
  }
  EXPECT_EQ(methods(refusing.calls()), std::vector<std::string>{"Shutdown"});
  // A refusal is final: passing the request on to logind would power off against the session
  // manager's answer.
  EXPECT_EQ(methods(logindCalls(system_)), std::vector<std::string>{});

  // An empty bus serves as both session and system bus, so there is neither a session manager nor
  // logind to be found.
  PrivateBus noLogind;
  try {
    requestShutdown({.session = noLogind.address(), .system = noLogind.address()});
    ADD_FAILURE() << "an unreachable logind was taken for a shutdown";
  } catch (const ShutdownRefused& refused) {
    // Only the beginning is compared, because what follows the colon is the bus error's own text.
    EXPECT_EQ(std::string(refused.what()).rfind("Solvane could not reach logind on the system bus: ", 0), 0u)
        << refused.what();
  }
}

TEST_F(SessionShutdownTest, LogindsRefusalIsASentence) {
  DBusMock logind(system_, "logind", "org.freedesktop.login1");
  // dbusmock's logind as a program: replace PowerOff with one that refuses.
  auto connection = sdbus::createSessionBusConnectionWithAddress(system_.address());
  auto mock = busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
  // The arguments are interface, method, input signature, output signature and the Python code to
  // run. "b" matches PowerOff's boolean, and the raised exception reaches the caller as a D-Bus
  // error with that name and message.
  mock->callMethod("AddMethod")
      .onInterface("org.freedesktop.DBus.Mock")
      .withArguments("org.freedesktop.login1.Manager", "PowerOff", "b", "",
                     "raise dbus.exceptions.DBusException('Operation denied by a block inhibitor', "
                     "name='org.freedesktop.login1.OperationInhibited')");
  try {
    requestShutdown(buses());
    ADD_FAILURE() << "a refusal was taken for a shutdown";
  } catch (const ShutdownRefused& refused) {
    EXPECT_STREQ(refused.what(), "logind refused to power off: Operation denied by a block inhibitor.");
  }
}

TEST_F(SessionShutdownTest, AnAnswerThatComesOnlyAsTheSessionEndsCountsAsTaken) {
  DBusMock logind(system_, "logind", "org.freedesktop.login1");
  SessionManagerStandIn gnome(session_, test_support::sessionManagerInterface("GNOME"), {.answerAfter = 3});
  ShutdownBuses patient = buses();
  // The wait is shortened so that the delayed answer misses it and the test need not sit through
  // the usual limit. Running out of time is expected to return the handler, not to throw.
  patient.answerWithin = std::chrono::milliseconds(300);
  EXPECT_EQ(requestShutdown(patient).name, "GNOME's session manager");
  // Without an answer the session manager may still be at work, so logind must not be asked as
  // well.
  EXPECT_EQ(methods(logindCalls(system_)), std::vector<std::string>{});
}

}  // namespace
}  // namespace solvane::platform
