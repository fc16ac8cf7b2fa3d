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
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) throw fs::filesystem_error("cannot open lock file", file, std::error_code(errno, std::generic_category()));
  FileLock lock(fd);
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!lockWithoutWaiting(fd, LOCK_EX)) {
    if (errno != EWOULDBLOCK) {
      throw fs::filesystem_error("cannot lock file", file, std::error_code(errno, std::generic_category()));
    }
    if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
    std::this_thread::sleep_for(kRetryInterval);
  }
  return lock;
}

bool FileLock::isHeld(const fs::path& file) noexcept {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // A shared lock is refused only while someone holds the exclusive one; ours is dropped at once.
  const bool held = !lockWithoutWaiting(fd, LOCK_SH) && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace solvane::platform
