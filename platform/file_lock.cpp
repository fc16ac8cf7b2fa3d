#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace solvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(10);

bool lockWithoutWaiting(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::optional<FileLock> FileLock::tryTake(const fs::path& file, std::chrono::milliseconds patience) {
  FileDescriptor fd(
      ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
  if (!fd.valid()) {
    throw fs::filesystem_error("cannot open lock file", file,
                               std::error_code(errno, std::generic_category()));
  }
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!lockWithoutWaiting(fd.get(), LOCK_EX)) {
    if (errno != EWOULDBLOCK) {
      throw fs::filesystem_error("cannot lock file", file, std::error_code(errno, std::generic_category()));
    }
    if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
    std::this_thread::sleep_for(kRetryInterval);
  }
  return FileLock(std::move(fd));
}

bool FileLock::isHeld(const fs::path& file) noexcept {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return false;
  // A shared lock is refused only while someone holds the exclusive one; ours goes with the descriptor.
  return !lockWithoutWaiting(fd.get(), LOCK_SH) && errno == EWOULDBLOCK;
}

}  // namespace solvane::platform
