#include "engine/power_executor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/action_error.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/session_manager_stand_in.h"
#include "platform/testing/stand_in_program.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// systemctl's stand-in: it notes each run's arguments and exits with the status a test chooses.
class FakeSystemctl : public test_support::StandInProgram {
 public:
  explicit FakeSystemctl(int status) : StandInProgram(status, "systemctl") {}
};

TEST(SystemPowerExecutorTest, SleepRunsSystemctlAndTurnsAFailingStatusIntoAnActionError) {
  // Overrides a value inherited from the shell that runs the tests, which could make perform log
  // instead of running systemctl.
  test_support::ScopedEnvironment noDryRun("ORVENT_DRY_RUN", "");
  struct Case {
    PowerAction action;
    int status;
    std::string calls;
    std::string error;  // empty: no error
  };
  // The row for none uses status 1 on purpose: if systemctl were run after all, the failure would
  // show as an error as well as a call. Statuses 1 and 3 together show that the message carries
  // the real exit status.
  const Case cases[] = {
      {.action = PowerAction::sleep, .status = 0, .calls = "suspend\n", .error = ""},
      {.action = PowerAction::none, .status = 1, .calls = "", .error = ""},
      {.action = PowerAction::sleep, .status = 1, .calls = "suspend\n", .error = " failed (1)."},
      {.action = PowerAction::sleep, .status = 3, .calls = "suspend\n", .error = " failed (3)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << power_action::rawValue(c.action) << ", systemctl exits " << c.status);
    FakeSystemctl systemctl(c.status);
    SystemPowerExecutor executor(systemctl.path().string());
    std::string error;
    try {
      executor.perform(c.action);
    } catch (const ActionError& e) {
      error = e.message();
    }
    EXPECT_EQ(error, c.error.empty() ? "" : systemctl.path().string() + c.error);
    EXPECT_EQ(systemctl.calls(), c.calls);
  }
}

// Shutdown never runs systemctl: a session manager stand-in takes it, or dbusmock's logind, each on a
// private bus; a refusal is an ActionError with the refusal's sentence.
TEST(SystemPowerExecutorTest, ShutdownGoesThroughTheSessionManagerElseLogindAndARefusalIsAnActionError) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  test_support::ScopedEnvironment noDryRun("ORVENT_DRY_RUN", "");
  struct Case {
    std::string label;
    std::optional<test_support::StandInAnswer> sessionManager;  // none: no session manager runs
    std::vector<std::string> sessionManagerCalls;
    std::vector<std::string> logindCalls;
    std::string error;
  };
  // Fields left out of a row are empty and still checked. The refused row therefore also demands
  // that logind gets no call: a refusal is final, and only a missing session manager leads to
  // PowerOff.
  const Case cases[] = {
      {.label = "taken by the session manager",
       .sessionManager = test_support::StandInAnswer{},
       .sessionManagerCalls = {"Shutdown"}},
      {.label = "refused by the session manager",
       .sessionManager =
           test_support::StandInAnswer{.refuseWith = "org.gnome.SessionManager.Error.LockedDown"},
       .sessionManagerCalls = {"Shutdown"},
       .error = "GNOME's session manager refused to shut down: Logout has been locked down."},
      {.label = "no session manager", .logindCalls = {"PowerOff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The buses are declared before the mocks that live on them, so they are destroyed after them.
    test_support::PrivateBus session;
    test_support::PrivateBus system;
    test_support::DBusMock logind(system, "logind", "org.freedesktop.login1");
    std::optional<test_support::SessionManagerStandIn> standIn;
    if (c.sessionManager)
      standIn.emplace(session, test_support::sessionManagerInterface("GNOME"), *c.sessionManager);
    FakeSystemctl systemctl(0);
    SystemPowerExecutor executor(systemctl.path().string(),
                                 {.session = session.address(), .system = system.address()});
    std::string error;
    try {
      executor.perform(PowerAction::shutdown);
    } catch (const ActionError& e) {
      error = e.message();
    }
    EXPECT_EQ(error, c.error);
    // This systemctl would exit with 0, so a wrong call to it would raise no error; the empty
    // record is what rules it out.
    EXPECT_EQ(systemctl.calls(), "");
    std::vector<std::string> calls;
    if (standIn) {
      for (const test_support::RecordedCall& call : standIn->calls()) calls.push_back(call.method);
    }
    EXPECT_EQ(calls, c.sessionManagerCalls);
    calls.clear();
    // The logind mock runs in every row, so a PowerOff sent in addition to the session manager's
    // Shutdown would be seen here.
    for (const test_support::RecordedCall& call :
         test_support::recordedCalls(system.address(), "org.freedesktop.login1", "/org/freedesktop/login1"))
      calls.push_back(call.method);
    EXPECT_EQ(calls, c.logindCalls);
  }
}

TEST(SystemPowerExecutorTest, ProgramThatCannotBeStartedThrowsTheSystemError) {
  test_support::ScratchFolder folder;
  SystemPowerExecutor executor((folder.path() / "missing").string());
  EXPECT_THROW(
      {
        try {
          executor.perform(PowerAction::sleep);
        } catch (const ActionError&) {
          // Once caught here, the ActionError no longer reaches EXPECT_THROW, which then fails
          // too; this line adds the reason.
          ADD_FAILURE() << "a launch failure is not an exit status";
        }
      },
      std::system_error);
}

TEST(SystemPowerExecutorTest, DryRunLogsWhatWouldHappenForEveryAction) {
  test_support::ScratchFolder state;
  test_support::ScopedEnvironment stateHome("XDG_STATE_HOME", state.path().string());
  test_support::ScopedEnvironment dryRun("ORVENT_DRY_RUN", "1");
  // Status 1 makes a real run throw an ActionError, so a dry run that started the program would
  // not pass unnoticed.
  FakeSystemctl systemctl(1);
  SystemPowerExecutor executor(systemctl.path().string());
  for (PowerAction action : power_action::allCases) executor.perform(action);

  EXPECT_EQ(systemctl.calls(), "");
  std::ifstream log(state.path() / "com.fennick.solvane" / "app.log");
  std::vector<std::string> messages;
  for (std::string line; std::getline(log, line);) {
    // Keeps what follows the first space. A line without one is kept whole, because npos + 1 wraps
    // round to 0.
    messages.push_back(line.substr(line.find(' ') + 1));  // after the time stamp
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"DRY RUN: would none", "DRY RUN: would sleep",
                                                "DRY RUN: would shutdown"}));
}

TEST(SystemPowerExecutorTest, OnlyDryRunOneRunsNothing) {
  struct Case {
    const char* value;
    bool runs;
  };
  // Only the exact text "1" turns the dry run on; "true" and " 1" with its leading space still run
  // systemctl.
  for (const Case& c : {Case{.value = "1", .runs = false}, Case{.value = "true", .runs = true},
                        Case{.value = "0", .runs = true}, Case{.value = "", .runs = true},
                        Case{.value = " 1", .runs = true}}) {
    SCOPED_TRACE(c.value);
    test_support::ScopedEnvironment dryRun("ORVENT_DRY_RUN", c.value);
    FakeSystemctl systemctl(0);
    // The executor is built after the variable is set, so the test holds whether the value is read
    // at construction or in perform.
    SystemPowerExecutor(systemctl.path().string()).perform(PowerAction::sleep);
    EXPECT_EQ(systemctl.calls(), c.runs ? "suspend\n" : "");
  }
}

}  // namespace
}  // namespace solvane
