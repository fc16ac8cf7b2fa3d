// The app's claim on its mailbox: an exclusive lock on a file in the mailbox folder, held for as long
// as the app runs. The kernel drops the lock when its holder dies, however it dies, so a claim never
// goes stale. The first app to take it serves the mailbox and a later one quits; the tool asks the
// same lock whether an app is there to answer. Apps on different mailboxes never see each other.
#ifndef SOLVANE_PLATFORM_FILE_LOCK_H_
#define SOLVANE_PLATFORM_FILE_LOCK_H_

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/file_descriptor.h"

namespace solvane::platform {

// A held lock; move-only, released when destroyed (or when the process ends, however it ends).
class FileLock {
 public:
  // Takes the exclusive lock on `file`, creating it 0600 (a link there is not followed). None when
  // another holder keeps it for longer than `patience`: someone asking whether the lock is held
  // holds it for an instant, which must not pass for a running app. Throws
  // std::filesystem::filesystem_error when the file cannot be opened or locked.
  static std::optional<FileLock> tryTake(const std::filesystem::path& file,
                                         std::chrono::milliseconds patience);

  // Whether someone holds the lock on `file` right now. A missing file is not held.
  static bool isHeld(const std::filesystem::path& file) noexcept;

 private:
  explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_FILE_LOCK_H_
