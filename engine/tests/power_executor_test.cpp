#include "engine/power_executor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/action_error.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

// A stand-in for systemctl that notes its arguments in a file and exits with a chosen status.
class FakeSystemctl {
 public:
  explicit FakeSystemctl(int status) : path_((folder_.path() / "systemctl").string()) {
    std::ofstream(path_) << "#!/bin/sh\necho \"$@\" >> \"$0.calls\"\nexit " << status << "\n";
    chmod(path_.c_str(), 0755);
  }
  const std::string& path() const { return path_; }
  // One line per run, holding that run's arguments.
  std::string calls() const {
    std::ifstream file(path_ + ".calls");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  test_support::ScratchFolder folder_;
  std::string path_;
};

TEST(SystemPowerExecutorTest, RunsSystemctlAndTurnsAFailingStatusIntoAnActionError) {
  test_support::ScopedEnvironment noDryRun("ORVENT_DRY_RUN", "");
  struct Case {
    PowerAction action;
    int status;
    std::string calls;
    std::string error;  // empty: no error
  };
  const Case cases[] = {
      {PowerAction::sleep, 0, "suspend\n", ""},
      {PowerAction::shutdown, 0, "poweroff\n", ""},
      {PowerAction::none, 1, "", ""},
      {PowerAction::sleep, 1, "suspend\n", " failed (1)."},
      {PowerAction::shutdown, 3, "poweroff\n", " failed (3)."},
  };
  for (const Case& c : cases) {
    FakeSystemctl systemctl(c.status);
    SystemPowerExecutor executor(systemctl.path());
    std::string error;
    try {
      executor.perform(c.action);
    } catch (const ActionError& e) {
      error = e.message();
    }
    EXPECT_EQ(error, c.error.empty() ? "" : systemctl.path() + c.error);
    EXPECT_EQ(systemctl.calls(), c.calls);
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
          ADD_FAILURE() << "a launch failure is not an exit status";
        }
      },
      std::system_error);
}

TEST(SystemPowerExecutorTest, DryRunLogsWhatWouldHappenForEveryAction) {
  test_support::ScratchFolder state;
  test_support::ScopedEnvironment stateHome("XDG_STATE_HOME", state.path().string());
  test_support::ScopedEnvironment dryRun("ORVENT_DRY_RUN", "1");
  FakeSystemctl systemctl(1);
  SystemPowerExecutor executor(systemctl.path());
  for (PowerAction action : power_action::allCases) executor.perform(action);

  EXPECT_EQ(systemctl.calls(), "");
  std::ifstream log(state.path() / "com.fennick.solvane" / "app.log");
  std::vector<std::string> messages;
  for (std::string line; std::getline(log, line);) {
    messages.push_back(line.substr(line.find(' ') + 1));  // after the time stamp
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"DRY RUN: would none", "DRY RUN: would sleep", "DRY RUN: would shutdown"}));
}

TEST(SystemPowerExecutorTest, OnlyDryRunOneRunsNothing) {
  struct Case {
    const char* value;
    bool runs;
  };
  for (const Case& c : {Case{"1", false}, Case{"true", true}, Case{"0", true}, Case{"", true}, Case{" 1", true}}) {
    test_support::ScopedEnvironment dryRun("ORVENT_DRY_RUN", c.value);
    FakeSystemctl systemctl(0);
    SystemPowerExecutor(systemctl.path()).perform(PowerAction::sleep);
    EXPECT_EQ(systemctl.calls(), c.runs ? "suspend\n" : "") << "ORVENT_DRY_RUN=" << c.value;
  }
}

}  // namespace
}  // namespace solvane
