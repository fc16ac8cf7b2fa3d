// An open file descriptor that is closed on every path out, the one wrapper for descriptors of
// platform/ and of the file code built on it (reading, atomic writing, locks, pipes to children).
// Move-only; an empty one holds -1.
#ifndef SOLVANE_PLATFORM_FILE_DESCRIPTOR_H_
#define SOLVANE_PLATFORM_FILE_DESCRIPTOR_H_

#include <unistd.h>

#include <utility>

namespace solvane::platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Closes now and returns close's own result (0 when nothing was open): a write failure the file
  // system delayed shows up here.
  int close() noexcept {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_FILE_DESCRIPTOR_H_
