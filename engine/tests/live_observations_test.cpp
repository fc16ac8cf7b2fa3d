/*
 * Takes one Observations value and asks it the same questions as the system changes, to show that
 * it keeps no earlier answer.
 */
#include "engine/live_observations.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/user_folders.h"

namespace solvane {
namespace {

TEST(LiveObservationsTest, ReadsTheSystemAfreshOnEachCall) {
  Observations live = liveObservations();
  EXPECT_TRUE(live.isProcessAlive(::getpid()));
  // Signalling pid 0 reaches the caller's own process group, so a bare signal probe would call it
  // alive.
  EXPECT_FALSE(live.isProcessAlive(0));
  EXPECT_FALSE(live.isAppRunning("no application is called this"));

  // The download folder is looked up again at every check.
  solvane::test_support::ScratchFolder quiet, active;
  solvane::test_support::writeFile(active.path() / "film.crdownload", "x");
  solvane::test_support::ScopedEnvironment downloads("ORVENT_DOWNLOADS", quiet.path().c_str());
  EXPECT_FALSE(live.downloadsBusy());
  // Only the variable changes here, not live.
  downloads.set(active.path().c_str());
  EXPECT_TRUE(live.downloadsBusy());
}

}  // namespace
}  // namespace solvane
