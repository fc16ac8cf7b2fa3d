// The engine's power hold against a private system bus: a session started while no logind answers runs
// without its hold, says so, and takes the hold once logind appears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/awake_engine.h"
#include "engine/testing/fake_observations.h"
#include "engine/testing/recording_power_executor.h"
#include "engine/velk_actions.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::DBusMock;
using test_support::PrivateBus;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The reasons of the locks logind lists.
std::vector<std::string> logindLocks(const PrivateBus& bus) {
  // Opens a connection of its own, so the list shows what the bus's logind reports and not what
  // the engine believes it holds.
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy = platform::busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
  // Each entry is what, who, why, mode, uid and pid, as logind declares ListInhibitors. The types
  // must match that signature, or sdbus-c++ fails to read the reply.
  std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> listed;
  proxy->callMethod("ListInhibitors").onInterface("org.freedesktop.login1.Manager").storeResultsTo(listed);
  std::vector<std::string> reasons;
  // Index 2 is the why field, where the engine's assertion name ends up.
  for (const auto& entry : listed) reasons.push_back(entry.get<2>());
  return reasons;
}

TEST(AwakeEngineBusTest, WithoutLogindTheSessionSaysItHoldsNothingUntilLogindAppears) {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no dbus-daemon";
  ScratchFolder folder;
  ScopedEnvironment logHome("XDG_STATE_HOME", folder.path().string());
  PrivateBus bus;
  // Both bus variables are set before the holds are made, so a lookup at creation or later finds
  // the private bus and not the machine's own.
  ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  auto holds = platform::makeLinuxPowerHolds(std::chrono::seconds(2));
  test_support::FakeObservations machine;
  // Declared before the engine, whose executor and log callback refer to these vectors, so they
  // are destroyed after it.
  std::vector<PowerAction> performed;
  std::vector<std::string> logged;
  const Mailbox mailbox{folder.path() / "mailbox"};
  const Date start = currentDate();
  AwakeEngine engine(mailbox, machine.observations(),
                     std::make_unique<test_support::RecordingPowerExecutor>(performed), *holds,
                     EngineServices{.log = [&](const std::string& line) { logged.push_back(line); }});

  KeepAwakeRequest request;
  request.minBattery = std::nullopt;
  // The reply stays the plain summary even though the hold failed; the refusal goes to the log and
  // the status instead.
  EXPECT_EQ(engine.start(request, start), "Keeping the computer awake indefinitely.");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], StartsWith("Solvane could not hold the computer awake: "));
  EXPECT_THAT(logged[0], HasSubstr("org.freedesktop.login1"));
  // The status is built from the mailbox, not from the engine object, so this also shows that the
  // refusal was saved there.
  const std::string status = VelkActions::status(mailbox, start, {}).text;
  EXPECT_THAT(status,
              StartsWith("Keeping the computer awake indefinitely, but the system refused to hold it: "));
  EXPECT_THAT(status, HasSubstr("org.freedesktop.login1"));

  // The name appears on a bus that has been running all along. The same engine and holds must find
  // it without being made again.
  DBusMock logind(bus, "logind", "org.freedesktop.login1");
  engine.tick(start);
  EXPECT_EQ(engine.state().session->holdRefused, std::nullopt);
  // Comparing the whole list shows exactly one lock, so the failed first attempt left no second
  // one behind.
  EXPECT_EQ(logindLocks(bus), std::vector<std::string>{AwakeEngine::assertionName(request, start)});
  EXPECT_THAT(VelkActions::status(mailbox, start, {}).text,
              StartsWith("Keeping the computer awake indefinitely.\n"));
  EXPECT_EQ(logged.back(), "Solvane now holds the computer awake.");

  engine.stop(StopReason::userStopped(), start);
  // The release may reach the mock after stop has returned, so the list is polled instead of read
  // once.
  EXPECT_TRUE(test_support::waitUntil([&] { return logindLocks(bus).empty(); }));
}

}  // namespace
}  // namespace solvane
