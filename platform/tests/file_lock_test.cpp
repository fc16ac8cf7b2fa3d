// The mailbox claim: one holder at a time, a look that never takes it from an app starting up, and
// no claim outliving a killed holder.
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileLockTest, OneHolderAtATime) {
  test_support::ScratchFolder root;
  const fs::path file = root.path() / "app.lock";
  EXPECT_FALSE(FileLock::isHeld(file));
  {
    std::optional<FileLock> first = FileLock::tryTake(file, 0ms);
    ASSERT_TRUE(first);
    EXPECT_TRUE(FileLock::isHeld(file));
    EXPECT_FALSE(FileLock::tryTake(file, 50ms));
    FileLock moved = std::move(*first);
    first.reset();
    EXPECT_TRUE(FileLock::isHeld(file)) << "the moved-from lock released the claim";
  }
  EXPECT_FALSE(FileLock::isHeld(file));
  EXPECT_TRUE(FileLock::tryTake(file, 0ms));
}

TEST(FileLockTest, LookingWhetherItIsHeldNeverTurnsAwayTheTaker) {
  test_support::ScratchFolder root;
  const fs::path file = root.path() / "app.lock";
  std::optional<FileLock>(FileLock::tryTake(file, 0ms));  // the file exists, nobody holds it
  // Requesters asking all the time, as many tools starting at once do while the app comes up.
  std::atomic<bool> stop{false};
  std::vector<std::thread> askers;
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back([&] {
      while (!stop) FileLock::isHeld(file);
    });
  }
  constexpr int kTakes = 300;
  int taken = 0;
  for (int i = 0; i < kTakes; ++i) {
    if (FileLock::tryTake(file, 1000ms)) ++taken;
  }
  stop = true;
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(taken, kTakes);
}

TEST(FileLockTest, AKilledHolderLeavesNoClaimBehind) {
  test_support::ScratchFolder root;
  const fs::path file = root.path() / "app.lock";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    std::optional<FileLock> lock = FileLock::tryTake(file, 0ms);
    char c = lock ? 'y' : 'n';
    [[maybe_unused]] ssize_t written = ::write(writeEnd.get(), &c, 1);
    ::pause();
    ::_exit(0);
  }
  writeEnd.close();
  char c = 0;
  ASSERT_EQ(::read(readEnd.get(), &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(FileLock::isHeld(file));
  EXPECT_FALSE(FileLock::tryTake(file, 0ms));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_FALSE(FileLock::isHeld(file));
  EXPECT_TRUE(FileLock::tryTake(file, 0ms));
}

TEST(FileLockTest, ALinkIsNotFollowed) {
  test_support::ScratchFolder root;
  fs::create_symlink(root.path() / "elsewhere", root.path() / "app.lock");
  EXPECT_THROW(FileLock::tryTake(root.path() / "app.lock", 0ms), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere"));
}

}  // namespace
}  // namespace solvane::platform
