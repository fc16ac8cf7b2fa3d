// The real tool and app of this build, in a temporary home with a private session bus: an agent's
// request starts the app, which answers; the status then reports the session; a second app quits.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/tests/end_to_end/end_to_end_support.h"
#include "engine/mailbox.h"
#include "engine/velk_info.h"

namespace solvane {
namespace {

using testing::AppGuard;
using testing::run;

TEST(AppEndToEndTest, AnAgentRequestStartsTheAppAndASecondAppQuits) {
  testing::TempFolder root;
  testing::PrivateBus bus;
  const QProcessEnvironment environment = testing::processEnvironment(root.path().string(), bus.address());

  AppGuard guard;
  testing::ProgramRun keep = run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--duration", "2h"}, environment);
  Mailbox mailbox{root.path() / "mailbox"};
  std::optional<AwakeState> state = mailbox.loadState();
  if (state && state->appPID) guard.set(*state->appPID);
  EXPECT_EQ(keep.status, 0);
  EXPECT_TRUE(keep.out.starts_with("Keeping the computer awake until ")) << keep.out;
  ASSERT_TRUE(state && state->appPID);
  EXPECT_TRUE(state->session);

  testing::ProgramRun status = run(SOLVANE_TOOL_PROGRAM, {"awake_status"}, environment);
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;

  // The first copy owns the app's bus name; started from the bundle beside it, the second copy quits
  // by itself and leaves the name where it was.
  const std::string name(VelkInfo::appID);
  EXPECT_EQ(bus.ownerProcess(name), static_cast<uint32_t>(*state->appPID));
  testing::ProgramRun second = run(SOLVANE_APP_PROGRAM, {}, environment);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(kill(*state->appPID, 0), 0);
  EXPECT_EQ(bus.ownerProcess(name), static_cast<uint32_t>(*state->appPID));

  // The first copy still serves requests (the second one's engine rewrote the state file at its start).
  testing::ProgramRun again = run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--duration", "1h"}, environment);
  EXPECT_EQ(again.status, 0);
  std::optional<AwakeState> after = mailbox.loadState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->appPID, state->appPID);
  EXPECT_TRUE(after->session);
}

}  // namespace
}  // namespace solvane
