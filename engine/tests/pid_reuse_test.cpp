// A session that follows a process must end when that process ends even if its pid is given to another
// program before the next tick. Pid reuse is made on purpose in a private pid namespace, where the
// next pid can be chosen (ns_last_pid): the test runs itself again inside one, through unshare.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/awake_engine.h"
#include "engine/live_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "platform/process_table_reader.h"
#include "platform/subprocess.h"
#include "platform/testing/fake_power_holds.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

constexpr const char* kInsideVariable = "SOLVANE_TEST_IN_PID_NAMESPACE";
constexpr const char* kTestName = "PidReuseTest.APidGivenToAnotherProgramEndsTheSession";

// A child that waits until it is killed.
pid_t startWaitingChild() {
  pid_t child = ::fork();
  if (child == 0) {
    for (;;) ::pause();
  }
  return child;
}

void killAndReap(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// The unshare arguments for a new pid namespace with its own /proc; a user who is not root gets a
// user namespace too, where that is allowed.
std::vector<std::string> unshareArguments() {
  std::vector<std::string> arguments;
  if (::geteuid() != 0) arguments = {"--user", "--map-root-user"};
  for (const char* argument : {"--pid", "--fork", "--mount-proc"}) arguments.emplace_back(argument);
  return arguments;
}

// Inside the namespace: the engine with the live observations follows a child; the child is killed and
// its pid given to a new child at once; the next tick ends the session.
void followAReusedPid() {
  test_support::ScratchFolder folder;
  test_support::ScopedEnvironment logHome("XDG_STATE_HOME", folder.path().string());
  test_support::FakePowerHolds holds;
  std::vector<PowerAction> performed;
  AwakeEngine engine(Mailbox{folder.path() / "mailbox"}, liveObservations(),
                     std::make_unique<test_support::RecordingPowerExecutor>(performed, false), holds);

  const pid_t first = startWaitingChild();
  KeepAwakeRequest request;
  request.whilePID = first;
  request.minBattery = std::nullopt;
  const Date now = currentDate();
  engine.start(request, now);
  ASSERT_TRUE(engine.state().session->whilePIDStartTime.has_value());
  engine.tick(now);
  ASSERT_TRUE(engine.isAwake());

  killAndReap(first);
  // Start times count clock ticks: the next process must start at least one tick later.
  const auto tick = std::chrono::milliseconds(1000 / platform::clockTicksPerSecond() + 1);
  std::this_thread::sleep_for(2 * tick);
  {
    std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
    lastPid << (first - 1);
  }
  const pid_t second = startWaitingChild();
  ASSERT_EQ(second, first) << "the namespace did not give the pid out again";
  EXPECT_TRUE(platform::processAlive(first));

  engine.tick(now + std::chrono::seconds(5));
  EXPECT_FALSE(engine.isAwake());
  EXPECT_NE(engine.state().lastEnded.value_or("").find(std::to_string(first)), std::string::npos);
  killAndReap(second);
}

TEST(PidReuseTest, APidGivenToAnotherProgramEndsTheSession) {
  if (std::getenv(kInsideVariable) != nullptr) {
    followAReusedPid();
    return;
  }
  std::vector<std::string> probe = unshareArguments();
  probe.emplace_back("/bin/true");
  int status = -1;
  try {
    status = platform::runAndWait("/usr/bin/unshare", probe);
  } catch (const std::exception&) {
  }
  if (status != 0) GTEST_SKIP() << "a private pid namespace is not permitted here";

  test_support::ScopedEnvironment inside(kInsideVariable, "1");
  std::vector<std::string> arguments = unshareArguments();
  // Resolved here: in unshare, /proc/self/exe would name unshare itself.
  arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  arguments.push_back("--gtest_filter=" + std::string(kTestName));
  platform::ProcessOutput run = platform::runAndCapture("/usr/bin/unshare", arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace solvane
