/*
 * Wraps POSIX file calls so that any failure surfaces as a filesystem_error carrying the errno
 * value. Reading collects chunks until end of file. Writing goes through a temporary file in the
 * target's folder, in a fixed order: create, set permissions, write, flush, close, rename; the
 * target's name is touched only by the last step.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

namespace solvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Closes on every exit path.
class FileDescriptor {
 public:
  // Takes ownership; a negative descriptor is accepted and never closed, so callers may wrap first
  // and check afterwards.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Reports the error of close itself, which can carry a delayed write failure.
  int release() {
    int result = ::close(fd_);
    // Cleared even when close failed, or the destructor would close the number again, perhaps
    // after another thread had reused it.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// For "a.json" in process 42 the first name is like ".a.json.42-0-123456789.tmp". The counter
// separates calls within the process, across threads too.
std::string temporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000000) + ".tmp";
}

}  // namespace

std::string readWholeFile(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open file", file, errno);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("cannot read file", file, errno);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

void createFolders(const fs::path& folder, mode_t mode) {
  fs::path current;
  // Goes from the root down, so "/a/b" tries "/a" and then "/a/b"; the empty last part left by a
  // trailing slash is skipped.
  for (const auto& part : fs::absolute(folder).lexically_normal()) {
    current /= part;
    if (part.empty() || current == current.root_path()) continue;
    if (::mkdir(current.c_str(), mode) == 0) continue;
    // Saved before stat can overwrite errno. An existing folder, or a link to one, is accepted
    // with its mode unchanged; anything else of that name is reported as ENOTDIR.
    int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    fail("cannot create folder", current, error == EEXIST ? ENOTDIR : error);
  }
}

void writeFileAtomically(const fs::path& target, std::string_view bytes, AtomicWriteMode mode) {
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // The same folder keeps both names on one file system, which rename requires.
    temporary = target.parent_path() / temporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.newFile);
    if (fd < 0 && errno != EEXIST) fail("cannot create temporary file", temporary, errno);
  }
  if (fd < 0) fail("cannot create temporary file", temporary, EEXIST);
  FileDescriptor file(fd);
  // The error arrives by value, so unlink cannot disturb it.
  auto abandon = [&](const char* what, int error) {
    ::unlink(temporary.c_str());
    fail(what, target, error);
  };

  if (mode.keepTargetMode) {
    struct stat info;
    // With no target yet, stat fails and the newFile mode stands. Unlike open, fchmod ignores the
    // umask, so the permissions are copied exactly.
    if (::stat(target.c_str(), &info) == 0 && ::fchmod(fd, info.st_mode & 07777) != 0) {
      abandon("cannot set permissions", errno);
    }
  }
  size_t written = 0;
  // A write may be partial: if 4 of 10 bytes are taken, the next call offers the remaining 6.
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write file", errno);
    }
    written += static_cast<size_t>(count);
  }
  // Flush and close must both succeed before the rename, while the old file is still in place to
  // fall back on.
  if (::fsync(fd) != 0) abandon("cannot flush file", errno);
  if (file.release() != 0) abandon("cannot write file", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) abandon("cannot replace file", errno);
}

}  // namespace solvane
